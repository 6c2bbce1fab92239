#pragma once
// The resend dialog's animation: an envelope that flies off to the right,
// over and over, 37 x 37 pixels, drawn at run time.

#include <QWidget>

class QTimer;

namespace qnf {

class SendingAnimation : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFrames = 12;

  explicit SendingAnimation(QWidget *parent = nullptr);

  void Start();
  void Stop();
  bool Active() const;
  int Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QTimer *timer_;
  int frame_ = 0;
};

}  // namespace qnf
