#pragma once
// A list of pictures that a component can take its icon from by index
// (the tray icon's image-list source). Whoever refers to one is told of its
// end through QObject::destroyed.

#include <QIcon>
#include <QList>
#include <QObject>

namespace qnf {

class TImageList : public QObject {
  Q_OBJECT
 public:
  explicit TImageList(QObject *parent = nullptr) : QObject(parent) {}

  void Add(const QIcon &icon) { images_.append(icon); }
  int Count() const { return static_cast<int>(images_.size()); }
  // The picture at `index`; an empty icon outside 0 .. Count() - 1.
  QIcon GetIcon(int index) const {
    return index >= 0 && index < images_.size() ? images_.at(index) : QIcon();
  }

 private:
  QList<QIcon> images_;
};

}  // namespace qnf
