#pragma once
// A gradient-filled heading over a group of controls (appearance only).

#include <QLabel>

namespace qnf {

class SectionHeading : public QLabel {
  Q_OBJECT
 public:
  explicit SectionHeading(const QString &caption, QWidget *parent = nullptr);
};

}  // namespace qnf
