#pragma once
// The desktop's notification area through QSystemTrayIcon. Its activations
// become the mouse messages of the tray component: a click is a left button
// release, a double click a left double click, the context request a right
// button release.

#include <QPointer>
#include <QSystemTrayIcon>

#include "ui/tray/TrayShell.h"

namespace qnf {

class SystemTrayShell : public TrayShell {
 public:
  // Drives `icon`, which belongs to someone else and may be destroyed
  // first (requests then go nowhere); with null, an icon of its own.
  explicit SystemTrayShell(QSystemTrayIcon *icon = nullptr);
  ~SystemTrayShell() override;

  bool Available() const override;
  void Notify(Request request, const QIcon &icon, const QString &tip) override;

 private:
  QPointer<QSystemTrayIcon> icon_;
  bool own_;
  QMetaObject::Connection activated_;
};

}  // namespace qnf
