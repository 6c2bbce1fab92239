#include "ui/tray/SystemTrayShell.h"

namespace qnf {

SystemTrayShell::SystemTrayShell(QSystemTrayIcon *icon)
    : icon_(icon ? icon : new QSystemTrayIcon), own_(icon == nullptr) {
  activated_ = QObject::connect(icon_.data(), &QSystemTrayIcon::activated,
                                [this](QSystemTrayIcon::ActivationReason reason) {
                                  switch (reason) {
                                    case QSystemTrayIcon::Trigger:
                                      Deliver(static_cast<int>(TrayMouse::LeftUp));
                                      break;
                                    case QSystemTrayIcon::DoubleClick:
                                      Deliver(static_cast<int>(TrayMouse::LeftDblClick));
                                      break;
                                    case QSystemTrayIcon::Context:
                                      Deliver(static_cast<int>(TrayMouse::RightUp));
                                      break;
                                    default:
                                      break;
                                  }
                                });
}

SystemTrayShell::~SystemTrayShell() {
  QObject::disconnect(activated_);
  if (own_) delete icon_.data();
}

bool SystemTrayShell::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void SystemTrayShell::Notify(Request request, const QIcon &icon, const QString &tip) {
  if (!icon_) return;
  switch (request) {
    case Request::Add:
    case Request::Modify:
      icon_->setIcon(icon);
      icon_->setToolTip(tip);
      if (request == Request::Add) icon_->show();
      break;
    case Request::Delete:
      icon_->hide();
      break;
  }
}

}  // namespace qnf
