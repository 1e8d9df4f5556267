// Shows a program on a private virtual screen with a window manager, waits
// until its window has painted, saves a screenshot as PNG and prints its path.
#include <cstdio>
#include <filesystem>

#include "harness/harness.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM SCREENSHOT.png\n", argv[0]);
    return 2;
  }
  try {
    desk::XSession x(1920, 1080, true);
    desk::App app(x, argv[1]);
    const Window w = app.WaitForWindow();
    if (w == 0) {
      std::fprintf(stderr, "%s showed no window:\n%s\n", argv[1], app.Describe().c_str());
      return 1;
    }
    // Painted once the screen has stopped changing.
    const desk::Image last = desk::SettledScreenshot(x, {0, 0, x.width(), x.height()}, desk::Duration(5000),
                                                     desk::Duration(50));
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
