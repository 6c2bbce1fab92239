#pragma once
// Spin arrows beside an edit of their own (the edit shows the position as
// plain decimal digits). Unlike QSpinBox the arrows are a widget of their
// own, so they stay usable while the edit is disabled.
//
// The buddy can be typed in: it takes digits only and no number above the
// maximum, and a number in range that the user types becomes the position.
// A text left below the minimum (or empty) is put back to the position when
// the edit is finished. Up and Down in the buddy, or on a focused arrow,
// step the position as the arrows do; each arrow takes the focus by Tab.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace qnf {

class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(QLineEdit *buddy, int minimum, int maximum, int increment, int position,
         QWidget *parent = nullptr);

  int Position() const { return position_; }
  // Clamped to the range; the buddy then shows the new position.
  void SetPosition(int position);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Increment() const { return increment_; }

  void StepUp() { SetPosition(position_ + increment_); }
  void StepDown() { SetPosition(position_ - increment_); }

  QToolButton *UpButton() const { return up_; }
  QToolButton *DownButton() const { return down_; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void BuddyEdited(const QString &text);

  QLineEdit *buddy_;
  int minimum_, maximum_, increment_, position_;
  QToolButton *up_, *down_;
};

}  // namespace qnf
