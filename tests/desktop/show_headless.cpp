// Shows a program on a private virtual screen with a window manager, waits
// until its window has painted, saves a screenshot as PNG and prints its path.
// With --window, the screen behind the window is a grey check, so that what
// is see-through shows as such, and the picture is cut to the window and a
// margin of that check around it.
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "harness/harness.h"

namespace {

// A check of two greys, 8 pixels a square, as the root window's background.
void CheckeredRoot(desk::XSession& x) {
  Display* d = x.dpy();
  const int screen = DefaultScreen(d);
  Pixmap tile = XCreatePixmap(d, x.root(), 16, 16, DefaultDepth(d, screen));
  GC gc = XCreateGC(d, tile, 0, nullptr);
  XSetForeground(d, gc, 0xB4B4B4);
  XFillRectangle(d, tile, gc, 0, 0, 16, 16);
  XSetForeground(d, gc, 0x8C8C8C);
  XFillRectangle(d, tile, gc, 0, 0, 8, 8);
  XFillRectangle(d, tile, gc, 8, 8, 8, 8);
  XSetWindowBackgroundPixmap(d, x.root(), tile);
  XClearWindow(d, x.root());
  XFreeGC(d, gc);
  XFreePixmap(d, tile);
  XSync(d, False);
}

}  // namespace

int main(int argc, char** argv) {
  const bool window_only = argc == 4 && std::strcmp(argv[3], "--window") == 0;
  if (argc != 3 && !window_only) {
    std::fprintf(stderr, "usage: %s PROGRAM SCREENSHOT.png [--window]\n", argv[0]);
    return 2;
  }
  try {
    desk::XSession x(1920, 1080, true);
    if (window_only) CheckeredRoot(x);
    desk::App app(x, argv[1]);
    const Window w = app.WaitForWindow();
    if (w == 0) {
      std::fprintf(stderr, "%s showed no window:\n%s\n", argv[1], app.Describe().c_str());
      return 1;
    }
    desk::Rect area{0, 0, x.width(), x.height()};
    if (window_only) {
      desk::MovePointer(x, 0, 0);  // no hover shade on a control
      constexpr int kMargin = 12;
      const desk::Rect g = *desk::RootGeometry(x, w);
      area = {g.x - kMargin, g.y - kMargin, g.width + 2 * kMargin, g.height + 2 * kMargin};
    }
    // Painted once the screen has stopped changing.
    const desk::Image last = desk::SettledScreenshot(x, area, desk::Duration(5000), desk::Duration(50));
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    std::filesystem::create_directories(out.parent_path());
    if (!last.SavePng(out.string())) {
      std::fprintf(stderr, "could not write %s\n", out.c_str());
      return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
