// The window's buffer across size changes: whatever a change repaints and
// whatever it carries over, the buffer must hold what painting the whole
// window afresh gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include "platform/qt/native.h"

namespace {

// A window with a line that follows its bottom edge, a panel that lies
// beyond that edge until the window grows over it, and a labelled panel
// that never moves.
class GrowingWindow : public TForm {
 public:
  GrowingWindow() : TForm({.Left = 50, .Top = 50, .ClientWidth = 120, .ClientHeight = 60, .Color = clYellow}) {}

  void Resize(int width, int height) {
    SetBounds(Left, Top, width, height);
    bottom_line.SetBounds(0, height - 1, width, 1);
  }

  TPanel bottom_line{{.Parent = this, .Left = 0, .Top = 59, .Width = 120, .Height = 1, .Color = clBlue}};
  TPanel beyond{{.Parent = this, .Left = 10, .Top = 80, .Width = 40, .Height = 15, .Color = clRed}};
  TPanel label{{.Parent = this, .Left = 60, .Top = 5, .Width = 50, .Height = 20, .Caption = "214"}};
};

void Settle() {
  for (int i = 0; i < 5; ++i) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// The first pixel where the buffer and a fresh painting of the window part,
// or an empty string where they agree everywhere.
std::string WhereBufferDiffers(QWidget* window) {
  const QImage* buffer = static_cast<const QImage*>(window->backingStore()->paintDevice());
  const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (buffer->size() != window->size()) return "buffer is not the window's size";
  for (int y = 0; y < window->height(); ++y)
    for (int x = 0; x < window->width(); ++x)
      if ((buffer->pixel(x, y) & 0xFFFFFFu) != (fresh.pixel(x, y) & 0xFFFFFFu))
        return "(" + std::to_string(x) + "," + std::to_string(y) + ") " +
               std::to_string(buffer->pixel(x, y) & 0xFFFFFFu) + " vs " + std::to_string(fresh.pixel(x, y) & 0xFFFFFFu);
  return "";
}

// One pixel at a time, as the extent steps; over the panel beyond the edge;
// back; wider and narrower; the largest size in one jump, and down to less
// than half of it. Each is taken with no largest size set (the buffer's room
// is then the window's own size) and with the largest at 300 x 200 (room to
// grow, up to exactly the largest).
TEST(FormBuffer, AfterEachSizeChangeTheBufferHoldsWhatAWholeRepaintGives) {
  const struct {
    int width, height;
  } steps[] = {{120, 61}, {120, 62}, {120, 63}, {120, 100}, {120, 99}, {120, 70}, {121, 70},
               {125, 70}, {119, 70}, {119, 96}, {300, 200}, {80, 40},  {80, 41}};
  for (const QSize largest : {QSize(), QSize(300, 200)}) {
    SCOPED_TRACE("largest " + std::to_string(largest.width()) + " x " + std::to_string(largest.height()));
    GrowingWindow window;
    if (!largest.isEmpty()) window.SetLargestClientSize(largest.width(), largest.height());
    window.Show();
    Settle();
    QWidget* w = Q(window.Native());
    ASSERT_EQ(WhereBufferDiffers(w), "");
    for (const auto& s : steps) {
      window.Resize(s.width, s.height);
      Settle();
      ASSERT_EQ(w->size(), QSize(s.width, s.height));
      EXPECT_EQ(WhereBufferDiffers(w), "") << "at " << s.width << " x " << s.height;
    }
  }
}

}  // namespace
