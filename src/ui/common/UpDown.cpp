#include "ui/common/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/text/DecimalText.h"

namespace qnf {

namespace {

// Reads plain decimal digits; false for any other text and for a number
// above `maximum` (so no overflow either).
bool ReadDigits(const QString &text, int maximum, int *value) {
  std::int64_t v = 0;
  if (!ParseDecimal(text.toStdString(), DecimalRule{false, 0, maximum}, v)) return false;
  *value = static_cast<int>(v);
  return true;
}

// Digits only, never above the maximum; a number below the minimum (or no
// text) is allowed while typing, as the way to a number in range.
class DigitsValidator : public QValidator {
 public:
  DigitsValidator(int minimum, int maximum, QObject *parent)
      : QValidator(parent), minimum_(minimum), maximum_(maximum) {}

  State validate(QString &input, int &) const override {
    if (input.isEmpty()) return Intermediate;
    int value = 0;
    if (!ReadDigits(input, maximum_, &value)) return Invalid;
    return value >= minimum_ ? Acceptable : Intermediate;
  }

 private:
  int minimum_, maximum_;
};

}  // namespace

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
    // Tab reaches each arrow (Space presses it); a click leaves the focus
    // in the edit.
    b->setFocusPolicy(Qt::TabFocus);
    b->installEventFilter(this);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, &UpDown::StepUp);
  connect(down_, &QToolButton::clicked, this, &UpDown::StepDown);
  if (buddy_) {
    buddy_->setValidator(new DigitsValidator(minimum_, maximum_, buddy_));
    buddy_->installEventFilter(this);
    connect(buddy_, &QLineEdit::textEdited, this, &UpDown::BuddyEdited);
    // Shows the position again in place of a text that is no position
    // (empty, below the minimum, leading zeros).
    connect(buddy_, &QLineEdit::editingFinished, this, [this] { SetPosition(position_); });
  }
  SetPosition(position);
}

void UpDown::SetPosition(int position) {
  // The step arithmetic may overshoot an end; it stops there, no wrap.
  position_ = std::clamp(position, minimum_, maximum_);
  if (buddy_) buddy_->setText(QString::number(position_));
}

void UpDown::BuddyEdited(const QString &text) {
  int value = 0;
  if (ReadDigits(text, maximum_, &value) && value >= minimum_) position_ = value;
}

bool UpDown::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusOut && watched == buddy_) {
    // A text the validator left unfinished (say "0") is not the position;
    // QLineEdit sends no editingFinished for it.
    if (!buddy_->hasAcceptableInput()) SetPosition(position_);
  } else if (event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return QWidget::eventFilter(watched, event);
    if (key->key() == Qt::Key_Up) {
      StepUp();
      return true;
    }
    if (key->key() == Qt::Key_Down) {
      StepDown();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qnf
