#pragma once
// Small helpers every window of the interface uses when it builds itself.

#include <QGuiApplication>
#include <QLatin1String>
#include <QScreen>
#include <QWidget>

namespace qnf {

// Gives `widget` the component name that tests and the layout know it by.
template <typename W>
W *Named(W *widget, const char *name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Moves `window` to the middle of the primary screen's free area.
inline void CentreOnScreen(QWidget *window) {
  if (QScreen *screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
}

}  // namespace qnf
