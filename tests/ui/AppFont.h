#pragma once
// The application's font set for as long as one of these lives: the
// desktop's default font in another size, as a user sets it (a font
// setting, not a scale factor), or the default one scaled.

#include <QApplication>
#include <QFont>

class AppFont {
 public:
  explicit AppFont(const QFont &font) : original_(QApplication::font()) { QApplication::setFont(font); }
  ~AppFont() { QApplication::setFont(original_); }
  AppFont(const AppFont &) = delete;
  AppFont &operator=(const AppFont &) = delete;

  // The default font at `points`, or when that is 0, the default font
  // `scale` times its size.
  static QFont Desktop(int points, double scale = 1.0) {
    QFont font = QApplication::font();
    if (points > 0)
      font.setPointSize(points);
    else
      font.setPointSizeF(font.pointSizeF() * scale);
    return font;
  }

 private:
  QFont original_;
};
