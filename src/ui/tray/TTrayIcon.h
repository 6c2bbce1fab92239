#pragma once
// One icon in the desktop's notification area, and the visibility of the
// window it stands for. `Visible` records the wish to have the icon there;
// the icon is actually shown only while there is a picture (from `Icon` or
// from `ImageList`) and the desktop has a notification area. The desktop's
// mouse messages for the icon become the seven On... signals; with
// `AutoPopup` a right button release also pops up `PopupMenu`.
//
// Interface thread only. The component neither owns `ImageList` nor
// `PopupMenu`, and forgets either when it is destroyed.

#include <QIcon>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "ui/tray/TrayShell.h"

class QMenu;
class QWidget;

namespace qnf {

class TImageList;

enum TIconSource { srcIcon = 0, srcImageList = 1 };

class TTrayIcon : public QObject {
  Q_OBJECT
 public:
  // The tip holds at most this many characters; a longer hint is cut.
  static constexpr int kTipLength = 127;

  // `owner` (may be null) is the parent; when it is a widget, its window is
  // the one that ApplicationVisible shows and hides. `shell` is the
  // notification area; null stands for the desktop's own.
  explicit TTrayIcon(QObject *owner = nullptr, std::unique_ptr<TrayShell> shell = nullptr);
  ~TTrayIcon() override;

  // ---- members read and written directly
  bool AutoPopup = true;
  bool RemoveOnDelete = true;
  // The desktop has no notification area: no request is ever sent, while
  // hiding and showing the window still work. Set from the shell at
  // construction.
  bool TrayUnavailable = false;

  // ---- properties
  const QString &Hint() const { return hint_; }
  void SetHintString(const QString &hint);
  const QIcon &Icon() const { return icon_; }
  void SetIcon(const QIcon &icon);
  TIconSource IconSource() const { return iconSource_; }
  void SetIconSource(TIconSource source);
  TImageList *ImageList() const { return imageList_; }
  void SetImageList(TImageList *list);
  int ImageListIndex() const { return imageListIndex_; }
  void SetImageListIndex(int index);
  QMenu *PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(QMenu *menu);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // The visibility last asked for through any tray icon (shared by all).
  static bool GetAppVisible() { return FAppVisible; }
  void SetAppVisible(bool value);

  // ---- operations
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void HideApplication() { SetAppVisible(false); }
  void ShowApplication() { SetAppVisible(true); }
  void Refresh();

  // The picture last handed to the notification area.
  const QIcon &ShownIcon() const { return shownIcon_; }

 signals:
  void OnLeftBtnDown(qnf::TTrayIcon *sender);
  void OnRightBtnDown(qnf::TTrayIcon *sender);
  void OnLeftBtnUp(qnf::TTrayIcon *sender);
  void OnRightBtnUp(qnf::TTrayIcon *sender);
  void OnLeftBtnDblClick(qnf::TTrayIcon *sender);
  void OnRightBtnDblClick(qnf::TTrayIcon *sender);
  void OnMouseMove(qnf::TTrayIcon *sender);

 protected:
  // Fills ShownIcon from the chosen source; false when there is no picture.
  virtual bool LoadInternalIcon();
  virtual void InsertIcon();
  virtual void ModifyIcon();
  virtual void RemoveIcon();
  // A mouse message of the notification area (TrayMouse numbering); other
  // numbers raise nothing.
  virtual void WndProc(int mouseMessage);
  // `component` is going away; forget it where it is referred to.
  virtual void Notification(QObject *component);

 private:
  void SendIcon(TrayShell::Request request);
  QString TipText() const;

  static bool FAppVisible;

  std::unique_ptr<TrayShell> shell_;
  QWidget *window_ = nullptr;
  QString hint_;
  QIcon icon_;
  QIcon shownIcon_;
  TIconSource iconSource_ = srcIcon;
  TImageList *imageList_ = nullptr;
  QMetaObject::Connection imageListGone_;
  int imageListIndex_ = 0;
  QMenu *popupMenu_ = nullptr;
  QMetaObject::Connection popupMenuGone_;
  bool showHint_ = true;
  bool visible_ = false;
};

}  // namespace qnf
