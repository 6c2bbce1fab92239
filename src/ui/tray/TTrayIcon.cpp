#include "ui/tray/TTrayIcon.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

#include "ui/tray/SystemTrayShell.h"
#include "ui/tray/TImageList.h"

namespace qnf {

bool TTrayIcon::FAppVisible = true;

TTrayIcon::TTrayIcon(QObject *owner, std::unique_ptr<TrayShell> shell)
    : QObject(owner), shell_(shell ? std::move(shell) : std::make_unique<SystemTrayShell>()) {
  FAppVisible = true;
  if (auto *widget = qobject_cast<QWidget *>(owner)) window_ = widget->window();
  TrayUnavailable = !shell_->Available();
  shell_->SetReceiver([this](int mouseMessage) { WndProc(mouseMessage); });
}

TTrayIcon::~TTrayIcon() {
  if (RemoveOnDelete) SetVisible(false);
  shell_->SetReceiver({});
  QObject::disconnect(imageListGone_);
  QObject::disconnect(popupMenuGone_);
  imageList_ = nullptr;
  popupMenu_ = nullptr;
}

// ------------------------------------------------------------ requests

bool TTrayIcon::LoadInternalIcon() {
  if (iconSource_ == srcImageList) {
    if (!imageList_ || imageList_->Count() == 0) return false;
    const QIcon picture = imageList_->GetIcon(imageListIndex_);
    if (picture.isNull()) return false;
    shownIcon_ = picture;
    return true;
  }
  if (icon_.isNull()) return false;
  shownIcon_ = icon_;
  return true;
}

QString TTrayIcon::TipText() const {
  if (!showHint_) return QString();
  if (hint_.size() <= kTipLength) return hint_;
  // Cut between characters, never inside a surrogate pair.
  qsizetype length = kTipLength;
  if (hint_.at(length - 1).isHighSurrogate()) --length;
  return hint_.left(length);
}

void TTrayIcon::SendIcon(TrayShell::Request request) {
  if (TrayUnavailable) return;
  if (!LoadInternalIcon()) return;
  shell_->Notify(request, shownIcon_, TipText());
}

void TTrayIcon::InsertIcon() { SendIcon(TrayShell::Request::Add); }

void TTrayIcon::ModifyIcon() { SendIcon(TrayShell::Request::Modify); }

void TTrayIcon::RemoveIcon() {
  if (TrayUnavailable) return;
  shell_->Notify(TrayShell::Request::Delete, QIcon(), QString());
}

void TTrayIcon::Refresh() {
  if (visible_) ModifyIcon();
}

// ------------------------------------------------------------ setters

void TTrayIcon::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible_)
    InsertIcon();
  else
    RemoveIcon();
}

void TTrayIcon::SetHintString(const QString &hint) {
  hint_ = hint;
  if (visible_) ModifyIcon();
}

void TTrayIcon::SetShowHint(bool show) {
  if (show == showHint_) return;
  showHint_ = show;
  if (visible_) ModifyIcon();
}

void TTrayIcon::SetIconSource(TIconSource source) {
  if (source == iconSource_) return;
  iconSource_ = source;
  if (visible_) ModifyIcon();
}

void TTrayIcon::SetIcon(const QIcon &icon) {
  const bool hadPicture = !icon_.isNull();
  icon_ = icon;
  if (iconSource_ != srcIcon || !visible_) return;
  // Without a picture before, nothing was in the notification area.
  if (hadPicture)
    ModifyIcon();
  else
    InsertIcon();
}

void TTrayIcon::SetImageList(TImageList *list) {
  TImageList *before = imageList_;
  if (list != before) {
    QObject::disconnect(imageListGone_);
    if (list)
      imageListGone_ = connect(list, &QObject::destroyed, this, [this](QObject *gone) { Notification(gone); });
  }
  imageList_ = list;
  if (iconSource_ == srcIcon) return;
  if (!list) {
    if (visible_) SetVisible(false);
    imageListIndex_ = 0;
    return;
  }
  const int count = list->Count();
  if (imageListIndex_ >= count && imageListIndex_ != 0) imageListIndex_ = count > 0 ? count - 1 : 0;
  if (!visible_) return;
  if (before)
    ModifyIcon();
  else
    InsertIcon();
}

void TTrayIcon::SetImageListIndex(int index) {
  if (!imageList_) return;
  const int count = imageList_->Count();
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;
  if (index == imageListIndex_) return;
  imageListIndex_ = index;
  if (visible_ && iconSource_ == srcImageList) ModifyIcon();
}

void TTrayIcon::SetPopupMenu(QMenu *menu) {
  if (menu != popupMenu_) {
    QObject::disconnect(popupMenuGone_);
    if (menu)
      popupMenuGone_ = connect(menu, &QObject::destroyed, this, [this](QObject *gone) { Notification(gone); });
  }
  popupMenu_ = menu;
}

void TTrayIcon::SetAppVisible(bool value) {
  FAppVisible = value;
  if (window_) window_->setVisible(value);
}

void TTrayIcon::Notification(QObject *component) {
  if (component == imageList_) {
    // The list is half gone: nothing of it may be touched any more.
    QObject::disconnect(imageListGone_);
    imageList_ = nullptr;
    SetImageList(nullptr);
  }
  if (component == popupMenu_) {
    QObject::disconnect(popupMenuGone_);
    popupMenu_ = nullptr;
  }
}

// ------------------------------------------------------------ mouse

void TTrayIcon::WndProc(int mouseMessage) {
  switch (static_cast<TrayMouse>(mouseMessage)) {
    case TrayMouse::Move: emit OnMouseMove(this); break;
    case TrayMouse::LeftDown: emit OnLeftBtnDown(this); break;
    case TrayMouse::LeftUp: emit OnLeftBtnUp(this); break;
    case TrayMouse::LeftDblClick: emit OnLeftBtnDblClick(this); break;
    case TrayMouse::RightDown: emit OnRightBtnDown(this); break;
    case TrayMouse::RightUp: {
      // A handler may end the component; the popup then has no owner left.
      QPointer<TTrayIcon> alive(this);
      emit OnRightBtnUp(this);
      if (alive && AutoPopup && popupMenu_) popupMenu_->popup(QCursor::pos());
      break;
    }
    case TrayMouse::RightDblClick: emit OnRightBtnDblClick(this); break;
    default: break;
  }
}

}  // namespace qnf
