#include "ui/SafeHtmlView.h"

#include <QTextDocument>

namespace qnf {

SafeHtmlView::SafeHtmlView(QWidget *parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // The document asks its provider before anyone else; with this one it
  // never falls back to reading a file by itself.
  document()->setResourceProvider([this](const QUrl &) {
    ++refused_;
    return QVariant();
  });
}

void SafeHtmlView::ShowHtml(const QString &html) {
  document()->setBaseUrl(QUrl());
  setHtml(html);
}

void SafeHtmlView::ShowBlank() { clear(); }

QVariant SafeHtmlView::loadResource(int, const QUrl &) {
  ++refused_;
  return QVariant();
}

void SafeHtmlView::doSetSource(const QUrl &, QTextDocument::ResourceType) {}

}  // namespace qnf
