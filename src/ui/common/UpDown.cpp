#include "ui/common/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qnf {

UpDown::UpDown(QLineEdit *buddy, int minimum, int maximum, int increment, int position,
               QWidget *parent)
    : QWidget(parent),
      buddy_(buddy),
      minimum_(minimum),
      maximum_(maximum),
      increment_(increment),
      position_(position) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setAutoRepeat(true);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setAutoRepeat(true);
  for (QToolButton *b : {up_, down_}) {
    b->setFixedSize(16, 11);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, &UpDown::StepUp);
  connect(down_, &QToolButton::clicked, this, &UpDown::StepDown);
  SetPosition(position);
}

void UpDown::SetPosition(int position) {
  // The step arithmetic may overshoot an end; it stops there, no wrap.
  position_ = std::clamp(position, minimum_, maximum_);
  if (buddy_) buddy_->setText(QString::number(position_));
}

}  // namespace qnf
