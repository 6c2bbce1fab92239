#include "ui/messages/SendingAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace qnf {

SendingAnimation::SendingAnimation(QWidget *parent) : QWidget(parent), timer_(new QTimer(this)) {
  setFixedSize(37, 37);
  timer_->setInterval(90);
  connect(timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kFrames;
    update();
  });
}

void SendingAnimation::Start() { timer_->start(); }
void SendingAnimation::Stop() { timer_->stop(); }
bool SendingAnimation::Active() const { return timer_->isActive(); }

void SendingAnimation::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The envelope travels from the left edge to beyond the right one.
  const qreal x = -18.0 + frame_ * (37.0 + 18.0) / (kFrames - 1);
  const QRectF envelope(x, 11.5, 18, 13);

  painter.setPen(QPen(QColor(120, 160, 220), 1.2, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    const qreal y = 14.5 + i * 3.5;
    painter.drawLine(QPointF(envelope.left() - 3 - 5 * i, y), QPointF(envelope.left() - 9 - 5 * i, y));
  }
  painter.setPen(QPen(QColor(70, 70, 90), 1));
  painter.setBrush(QColor(250, 246, 225));
  painter.drawRect(envelope);
  QPainterPath flap;
  flap.moveTo(envelope.topLeft());
  flap.lineTo(envelope.center().x(), envelope.top() + 7.5);
  flap.lineTo(envelope.topRight());
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(flap);
}

}  // namespace qnf
