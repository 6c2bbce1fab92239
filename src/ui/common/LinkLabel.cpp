/*
 * A label styled as a link, which hands its URL to the desktop when the left button is released
 * over it.
 */
#include "ui/common/LinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace qnf {

LinkLabel::LinkLabel(const QString &text, const QUrl &url, QWidget *parent)
    : QLabel(text, parent), url_(url) {
  // Plain text: an address is never read as markup.
  setTextFormat(Qt::PlainText);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  setPalette(palette);
  setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
  QLabel::mouseReleaseEvent(event);
  // Qt sends the release to the widget that was pressed even if the pointer has left it, so
  // dragging off the label before letting go opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    QDesktopServices::openUrl(url_);
}

}  // namespace qnf
