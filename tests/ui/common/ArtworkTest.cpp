// The pictures the program draws or ships: the check animation loads and
// plays, and the four row states are four different images.

#include <QImageReader>
#include <QMovie>
#include <QtTest>

#include "ui/common/Artwork.h"
#include "ui/common/Resources.h"

class ArtworkTest : public QObject {
  Q_OBJECT
 private slots:
  void checkingAnimationLoads() {
    qnf::InitResources();
    QMovie movie(":/CHECKING_AVI");
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 12);
    QImageReader reader(":/CHECKING_AVI");
    QList<QImage> frames;
    QImage frame;
    while (reader.read(&frame)) frames << frame;
    QCOMPARE(frames.size(), 12);
    QCOMPARE(frames[0].size(), QSize(37, 37));
    QVERIFY(frames[0] != frames[6]);  // the frames differ: it moves
  }

  void rowStatesDiffer() {
    QList<QImage> images;
    for (int state = 0; state < 4; ++state) {
      const QImage image = qnf::RowStateImage(state).toImage();
      QCOMPARE(image.size(), QSize(16, 16));
      for (const QImage &other : images) QVERIFY(image != other);
      images << image;
    }
  }
};

QTEST_MAIN(ArtworkTest)
#include "ArtworkTest.moc"
