#pragma once
// The HTML view of the message viewer. The HTML it shows comes from stored
// spam and is hostile: the view shows only the text it is given. Every
// resource the text names (images, style sheets, frames, on the network,
// in local files or in the program's resources) loads as nothing, a link
// clicked goes nowhere, and nothing runs (the view has no scripting).

#include <QTextBrowser>

namespace qnf {

class SafeHtmlView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit SafeHtmlView(QWidget *parent = nullptr);

  // Replaces what the view shows by `html`.
  void ShowHtml(const QString &html);
  // Shows nothing (the empty page).
  void ShowBlank();

  // Every resource is refused, whatever its address.
  QVariant loadResource(int type, const QUrl &name) override;

  // How many resources the text asked for so far (all of them refused).
  int RefusedResources() const { return refused_; }

 protected:
  // A page change asked for by anything else than ShowHtml (a link, the
  // history) is ignored.
  void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;

 private:
  int refused_ = 0;
};

}  // namespace qnf
