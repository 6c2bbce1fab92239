#pragma once
// The notification area as the tray icon component sees it: one icon that
// can be added, changed and removed, and the mouse messages the desktop
// sends for it. The desktop's own area is SystemTrayShell; tests put a
// recording one in its place.

#include <QIcon>
#include <QString>
#include <functional>

namespace qnf {

// What the desktop reports about the icon, in the numbering of the
// notification-area callback (512 mouse move ... 518 right double click).
enum class TrayMouse {
  Move = 512,
  LeftDown = 513,
  LeftUp = 514,
  LeftDblClick = 515,
  RightDown = 516,
  RightUp = 517,
  RightDblClick = 518,
};

class TrayShell {
 public:
  enum class Request { Add = 0, Modify = 1, Delete = 2 };
  using Receiver = std::function<void(int mouseMessage)>;

  virtual ~TrayShell() = default;

  // Whether the desktop has a notification area at all.
  virtual bool Available() const = 0;
  // One request for the icon; `icon` and `tip` matter for Add and Modify.
  // A refused request is not reported.
  virtual void Notify(Request request, const QIcon &icon, const QString &tip) = 0;

  // Where the mouse messages go (one receiver; an empty one drops them).
  // Called on the user-interface thread.
  void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

 protected:
  void Deliver(int mouseMessage) const {
    if (receiver_) receiver_(mouseMessage);
  }

 private:
  Receiver receiver_;
};

}  // namespace qnf
