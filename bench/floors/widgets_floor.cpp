// The widgets floor: the least a Qt 6 Widgets program does to show a window
// like the row guide's with the same kinds of widgets on it, written with the
// toolkit's own widgets and nothing of ours. Beside the Qt floor it tells what
// the widgets themselves cost at start-up and in memory, apart from what our
// layer adds.
//
// The window is the Qt floor's: 512 x 214, frameless, cut to a strip and two
// lines, yellow, centred; a key press grows it by one row. In the strip lie
// the row guide's kinds of widgets at its places: an editable drop-down with
// eight items in a serif face, a thin vertical scroll bar, a raised panel with
// six picture buttons and a label with text in a sans face, and two colour
// chips.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 214;
constexpr int kStrip = 41;
const QColor kColour(255, 255, 0);

// The Qt set-up the programs use, as in the Qt floor.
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

QRegion ShapeFor(int height) {
  QRegion region(0, 0, kStrip, height);
  region += QRect(kStrip, 0, kWidth - kStrip, 1);
  region += QRect(kStrip, height - 1, kWidth - kStrip, 1);
  return region;
}

QFont PixelFont(const char* family) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(11);
  return font;
}

QFrame* RaisedPanel(QWidget* parent, const QRect& at, const QColor& colour) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, colour);
  panel->setPalette(palette);
  panel->setGeometry(at);
  return panel;
}

class Floor : public QWidget {
 public:
  Floor() : QWidget(nullptr, Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("widgets_floor"));
    resize(kWidth, height_);
    setMask(ShapeFor(height_));

    auto* drop_down = new QComboBox(this);
    drop_down->setEditable(true);
    drop_down->setFocusPolicy(Qt::ClickFocus);  // as in the programs: key presses reach the window
    drop_down->setFont(PixelFont("Times New Roman"));
    drop_down->addItems({"2", "3", "4", "5", "6", "7", "8", "9"});
    drop_down->setEditText(QStringLiteral("row"));
    drop_down->setGeometry(1, 12, 39, 22);

    QFrame* toolbar = RaisedPanel(this, QRect(15, 45, 24, 116), palette().color(QPalette::Button));
    const int button_tops[] = {4, 20, 36, 51, 84, 100};
    QPixmap picture(16, 16);
    picture.fill(Qt::black);
    const QIcon icon(picture);
    for (int top : button_tops) {
      auto* button = new QToolButton(toolbar);
      button->setIcon(icon);
      button->setFocusPolicy(Qt::ClickFocus);
      button->setGeometry(4, top, 15, 13);
    }
    auto* label = new QLabel(QStringLiteral("214"), toolbar);
    label->setFont(PixelFont("Arial"));
    label->setAutoFillBackground(true);
    QPalette label_palette = label->palette();
    label_palette.setColor(QPalette::Window, kColour);
    label->setPalette(label_palette);
    label->move(2, 66);
    label->adjustSize();

    auto* bar = new QScrollBar(Qt::Vertical, this);
    bar->setRange(214, 768);
    bar->setFocusPolicy(Qt::ClickFocus);
    bar->setGeometry(3, 46, 9, 164);

    RaisedPanel(this, QRect(28, 164, 9, 9), Qt::red);
    RaisedPanel(this, QRect(18, 164, 9, 9), Qt::blue);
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
