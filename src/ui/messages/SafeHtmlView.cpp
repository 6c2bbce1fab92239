#include "ui/messages/SafeHtmlView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <algorithm>

namespace qnf {

namespace {

// A document that loads no resource at all. QTextDocument on its own reads
// a local file for a file: or relative address that nobody else answered,
// whatever the view and its resource provider say; only the document's own
// loadResource decides.
class RefusingDocument : public QTextDocument {
 public:
  RefusingDocument(QObject *parent, int &refused) : QTextDocument(parent), refused_(refused) {}
  QVariant loadResource(int, const QUrl &) override {
    ++refused_;
    return QVariant();
  }

 private:
  int &refused_;
};

}  // namespace

// Stands in for the layout's own image handler, which, when the document
// gives it nothing, opens the image's name as a file path by itself. An
// image is an empty frame of the size the text gives it.
class ImageFrames : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
 public:
  using QObject::QObject;

  QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override {
    const QTextImageFormat image = format.toImageFormat();
    // Hostile sizes stay within a screen.
    auto side = [](qreal value) { return value > 0 ? std::min<qreal>(value, 2048) : 0; };
    return QSizeF(side(image.width()), side(image.height()));
  }

  void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &) override {
    if (rect.width() < 2 || rect.height() < 2) return;
    painter->save();
    painter->setPen(QColor(200, 200, 200));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
};

SafeHtmlView::SafeHtmlView(QWidget *parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  auto *document = new RefusingDocument(this, refused_);
  document->setResourceProvider([this](const QUrl &) {
    ++refused_;
    return QVariant();
  });
  setDocument(document);
  document->documentLayout()->registerHandler(QTextFormat::ImageObject, new ImageFrames(document));
}

void SafeHtmlView::ShowHtml(const QString &html) {
  document()->setBaseUrl(QUrl());
  setHtml(html);
}

void SafeHtmlView::ShowBlank() { clear(); }

// The view's own loader serves page changes through setSource, which this
// view never makes; it refuses as well.
QVariant SafeHtmlView::loadResource(int, const QUrl &) {
  ++refused_;
  return QVariant();
}

void SafeHtmlView::doSetSource(const QUrl &, QTextDocument::ResourceType) {}

}  // namespace qnf

#include "SafeHtmlView.moc"
