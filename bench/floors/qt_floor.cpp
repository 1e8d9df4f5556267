// The Qt floor: the least a Qt 6 Widgets program can do to show a window like
// ours. One frameless 512 x 214 top-level, cut to a strip and two lines,
// filled with one flat colour, centred on the screen. A key press grows it by
// one row, the way an extent step grows a guide.
//
// It sets Qt up exactly as the programs do and does nothing else, so that any
// cost it shows is the cost of Qt itself. It links nothing of ours on purpose.

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 214;
constexpr int kStrip = 41;
const QColor kColour(255, 255, 0);

// The Qt set-up the programs use: no high-DPI scaling, no scale factors from
// the environment, 96 dpi, xcb whenever an X display is there, and the Fusion style.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  qputenv("QT_FONT_DPI", "96");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  auto app = std::make_unique<QApplication>(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  return app;
}

// The lower line sits on the bottom row, H - 1.
QRegion ShapeFor(int height) {
  QRegion region(0, 0, kStrip, height);
  region += QRect(kStrip, 0, kWidth - kStrip, 1);
  region += QRect(kStrip, height - 1, kWidth - kStrip, 1);
  return region;
}

class Floor : public QWidget {
 public:
  Floor() : QWidget(nullptr, Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("qt_floor"));
    resize(kWidth, height_);
    setMask(ShapeFor(height_));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kColour);
  }

  void keyPressEvent(QKeyEvent*) override {
    ++height_;
    resize(kWidth, height_);
    setMask(ShapeFor(height_));
    update();
  }

 private:
  int height_ = kHeight;
};

}  // namespace

int main(int argc, char** argv) {
  auto app = MakeApplication(argc, argv);
  Floor floor;
  if (QScreen* screen = floor.screen()) {
    const QRect area = screen->geometry();
    floor.move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
  }
  floor.show();
  return app->exec();
}
