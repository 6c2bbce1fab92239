#pragma once
// A label that shows an address and opens it on a left click, through the
// desktop (QDesktopServices): blue, underlined, with the hand cursor.

#include <QLabel>
#include <QUrl>

namespace qnf {

class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  // Shows `text`; a click opens `url`.
  LinkLabel(const QString &text, const QUrl &url, QWidget *parent = nullptr);

  const QUrl &Url() const { return url_; }

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  QUrl url_;
};

}  // namespace qnf
