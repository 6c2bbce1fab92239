/*
 * Paints small pictures onto transparent pixmaps out of a few shared shapes. ToolIcon has Paint
 * draw the chosen image once per icon size, while RowStateImage composes its 16 x 16 picture
 * directly in pixels. The Draw helpers scale to the rectangle they are given, and leave their pen
 * and brush set on the caller's painter. The order of calls therefore decides both what lies on
 * top and which brush the next shape inherits. Nothing is cached, so each call paints anew.
 */
#include "ui/common/Artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace qnf {

namespace {

void DrawEnvelope(QPainter &p, const QRectF &r, const QColor &paper) {
  p.setPen(QPen(QColor(60, 60, 90), r.width() / 16.0));
  p.setBrush(paper);
  p.drawRect(r);
  QPainterPath flap;
  flap.moveTo(r.topLeft());
  flap.lineTo(r.center().x(), r.top() + r.height() * 0.55);
  flap.lineTo(r.topRight());
  // The flap is an open path, which drawPath would fill with the paper colour if the brush stayed
  // set. Clearing it also matters to the caller: DrawCheckMark sets no brush of its own, so the
  // mark drawn after an envelope stays a bare stroke instead of a filled triangle.
  p.setBrush(Qt::NoBrush);
  p.drawPath(flap);
}

void DrawCheckMark(QPainter &p, const QRectF &r) {
  p.setPen(QPen(QColor(0, 150, 0), r.width() / 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath mark;
  mark.moveTo(r.left() + r.width() * 0.15, r.top() + r.height() * 0.55);
  mark.lineTo(r.left() + r.width() * 0.42, r.bottom() - r.height() * 0.12);
  mark.lineTo(r.right() - r.width() * 0.1, r.top() + r.height() * 0.12);
  p.drawPath(mark);
}

// Uses drawLine, which ignores the brush, so it can follow a filled shape as it does for
// Rejecting.
void DrawCross(QPainter &p, const QRectF &r) {
  p.setPen(QPen(QColor(210, 0, 0), r.width() / 4.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(r.topLeft() + QPointF(r.width() * 0.15, r.height() * 0.15),
             r.bottomRight() - QPointF(r.width() * 0.15, r.height() * 0.15));
  p.drawLine(r.topRight() + QPointF(-r.width() * 0.15, r.height() * 0.15),
             r.bottomLeft() + QPointF(r.width() * 0.15, -r.height() * 0.15));
}

void DrawHourglass(QPainter &p, const QRectF &r) {
  p.setPen(QPen(QColor(90, 60, 20), r.width() / 12.0));
  p.setBrush(QColor(240, 200, 90));
  QPolygonF glass;
  // The corners run clockwise with a waist point on each side. In a 10 pixel wide rectangle the
  // waist is 1.2 pixels across, so the two halves stay joined.
  glass << r.topLeft() << r.topRight() << QPointF(r.center().x() + r.width() * 0.06, r.center().y())
        << r.bottomRight() << r.bottomLeft()
        << QPointF(r.center().x() - r.width() * 0.06, r.center().y());
  p.drawPolygon(glass);
}

// Every coordinate is a fraction of the size, so one drawing serves both icon sizes: at 32 the
// corner badge spans 14.4 to 31.04, at 16 it spans 7.2 to 15.52. A ToolImage without a case here
// would come out fully transparent.
QPixmap Paint(int size, ToolImage image) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content, and it must be filled before a painter is opened on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QRectF mail(s * 0.08, s * 0.22, s * 0.84, s * 0.56);
  const QRectF corner(s * 0.45, s * 0.45, s * 0.52, s * 0.52);
  switch (image) {
    case ToolImage::Check: DrawEnvelope(p, mail, QColor(255, 250, 220)); DrawCheckMark(p, corner); break;
    case ToolImage::CheckAll:
      // The rear envelope goes first, so the paper of the front one covers their overlap.
      DrawEnvelope(p, mail.translated(-s * 0.05, -s * 0.12), QColor(230, 240, 255));
      DrawEnvelope(p, mail.translated(s * 0.04, s * 0.08), QColor(255, 250, 220));
      DrawCheckMark(p, corner);
      break;
    case ToolImage::Friends:
    case ToolImage::Friend:
    case ToolImage::Rejecting: {
      const QColor colour = image == ToolImage::Rejecting ? QColor(200, 60, 60) : QColor(40, 130, 60);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawEllipse(QRectF(s * 0.32, s * 0.08, s * 0.36, s * 0.36));
      p.drawRoundedRect(QRectF(s * 0.16, s * 0.5, s * 0.68, s * 0.42), s * 0.18, s * 0.18);
      if (image == ToolImage::Rejecting) DrawCross(p, corner);
      break;
    }
    case ToolImage::Filters: {
      p.setPen(QPen(QColor(40, 60, 120), s / 16.0));
      p.setBrush(QColor(120, 160, 230));
      QPolygonF funnel;
      funnel << QPointF(s * 0.1, s * 0.15) << QPointF(s * 0.9, s * 0.15) << QPointF(s * 0.58, s * 0.55)
             << QPointF(s * 0.58, s * 0.88) << QPointF(s * 0.42, s * 0.78) << QPointF(s * 0.42, s * 0.55);
      p.drawPolygon(funnel);
      break;
    }
    case ToolImage::Mail: DrawEnvelope(p, mail, QColor(255, 250, 220)); break;
    case ToolImage::Options: {
      p.setPen(QPen(QColor(70, 70, 70), s / 7.0, Qt::SolidLine, Qt::RoundCap));
      // Four lines through the centre, turned 0, 45, 90 and 135 degrees, give eight teeth.
      // Restoring the painter each time keeps the turns from adding up; the discs drawn afterwards
      // cover the crossing.
      for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(s / 2, s / 2);
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, -s * 0.4), QPointF(0, s * 0.4));
        p.restore();
      }
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(150, 150, 150));
      p.drawEllipse(QPointF(s / 2, s / 2), s * 0.26, s * 0.26);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(s / 2, s / 2), s * 0.1, s * 0.1);
      break;
    }
    case ToolImage::Help:
    case ToolImage::About:
    case ToolImage::Web: {
      p.setPen(Qt::NoPen);
      p.setBrush(image == ToolImage::Web ? QColor(30, 120, 200) : QColor(40, 90, 200));
      p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
      p.setPen(Qt::white);
      QFont f = p.font();
      f.setBold(true);
      f.setPixelSize(static_cast<int>(s * 0.62));
      p.setFont(f);
      p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter,
                 image == ToolImage::Help ? QStringLiteral("?")
                 : image == ToolImage::About ? QStringLiteral("i") : QStringLiteral("W"));
      break;
    }
    case ToolImage::Read:
      DrawEnvelope(p, mail, Qt::white);
      p.setPen(QPen(QColor(40, 40, 40), s / 16.0));
      p.setBrush(QColor(220, 240, 255));
      p.drawEllipse(QRectF(s * 0.5, s * 0.5, s * 0.36, s * 0.36));
      break;
    case ToolImage::Resend: {
      DrawEnvelope(p, mail, QColor(255, 250, 220));
      p.setPen(QPen(QColor(0, 110, 200), s / 8.0, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
      // starts at twelve and runs clockwise to nine, leaving the upper left quarter open.
      p.drawArc(QRectF(s * 0.45, s * 0.45, s * 0.45, s * 0.45), 90 * 16, -270 * 16);
      break;
    }
    case ToolImage::Save:
      p.setPen(QPen(QColor(30, 30, 80), s / 16.0));
      p.setBrush(QColor(60, 90, 170));
      p.drawRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(s * 0.28, s * 0.12, s * 0.44, s * 0.3));
      break;
    case ToolImage::Delete:
    case ToolImage::Clear:
      DrawEnvelope(p, mail, image == ToolImage::Clear ? QColor(230, 230, 230) : QColor(255, 250, 220));
      DrawCross(p, corner);
      break;
    case ToolImage::Exit:
      p.setPen(QPen(QColor(160, 0, 0), s / 10.0, Qt::SolidLine, Qt::RoundCap));
      // From 120 degrees through 300 more ends at 60, which leaves a gap at the top for the
      // upright stroke.
      p.drawArc(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), 120 * 16, 300 * 16);
      p.drawLine(QPointF(s / 2, s * 0.1), QPointF(s / 2, s * 0.5));
      break;
    case ToolImage::Tray:
      p.setPen(QPen(QColor(40, 40, 40), s / 16.0));
      p.setBrush(QColor(200, 210, 230));
      p.drawRect(QRectF(s * 0.1, s * 0.6, s * 0.8, s * 0.3));
      break;
  }
  return pixmap;
}

}  // namespace

QIcon ToolIcon(ToolImage image) {
  QIcon icon;
  icon.addPixmap(Paint(32, image));
  icon.addPixmap(Paint(16, image));
  return icon;
}

QPixmap RowStateImage(int state) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (state) {
    case 0: DrawEnvelope(p, QRectF(1, 3, 14, 10), QColor(255, 250, 220)); break;
    case 1: DrawHourglass(p, QRectF(3, 1, 10, 14)); break;
    case 2:
      DrawEnvelope(p, QRectF(0, 1, 12, 9), Qt::white);
      DrawCheckMark(p, QRectF(6, 6, 10, 10));
      break;
    // Takes 3 and any number outside the known states, so an unexpected value shows as failed.
    default:
      DrawEnvelope(p, QRectF(0, 1, 12, 9), Qt::white);
      DrawCross(p, QRectF(6, 6, 10, 10));
      break;
  }
  return pixmap;
}

QIcon ProgramIcon() { return ToolIcon(ToolImage::CheckAll); }

}  // namespace qnf
