#pragma once
// A guide program running on its own X server with a window manager, seen
// and pressed as a user would. Include <gtest/gtest.h> before this header.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "art/picture.h"
#include "harness/harness.h"

namespace guides {

using desk::Point;
using desk::Rect;
using desk::Rgb;

inline constexpr Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kYellow{255, 255, 0}, kNavy{0, 0, 128};

// The desktop a guide starts on: the environment its launcher gives it, and
// what the desktop puts on the display before the guide starts (X resources,
// a settings daemon); and the command line it is started with.
struct Desktop {
  std::map<std::string, std::string> environment;
  std::function<void(desk::XSession&)> prepare;
  std::vector<std::string> arguments;
};

class GuideWindow {
 public:
  explicit GuideWindow(const char* binary, bool window_manager = true, int screen_width = 1920,
                       int screen_height = 1080);
  GuideWindow(const char* binary, const Desktop& desktop);
  ~GuideWindow();
  GuideWindow(const GuideWindow&) = delete;
  GuideWindow& operator=(const GuideWindow&) = delete;

  desk::XSession& x() { return *session_; }
  desk::App& app() { return *app_; }
  Window window() const { return window_; }

  Rect Geometry();  // in root coordinates
  Point Origin() {
    const Rect g = Geometry();
    return {g.x, g.y};
  }
  Point At(int wx, int wy) {
    const Point o = Origin();
    return {o.x + wx, o.y + wy};
  }
  Point At(Point w) { return At(w.x, w.y); }
  desk::ShapeMask Shape();
  // The window's pixels, (0, 0) at its top-left corner.
  desk::Image Shot();
  // The pointer, from the window's top-left corner.
  Point PointerInWindow();
  // Whether the program can move the pointer the user sees, as a nudge does to
  // keep it on its button. Not under mutter: the pointer is its seat's, which
  // no X client moves; a warp moves XWayland's own pointer alone.
  bool WarpsMoveThePointer() { return !x().nested(); }
  // Waits until the window has reached `condition`; false on timeout.
  bool WaitFor(const std::function<bool()>& condition, desk::Duration timeout = desk::kDefaultTimeout);
  // Waits until the window's pixels stop changing.
  desk::Image SettledShot();
  // Keeps the whole screen as it is now; if the test fails, the screens kept
  // and the one at its end are written to the build tree, for a person to look at.
  void SaveScreen(const std::string& name);

  // Activates and raises `other` as a user would, then waits until the guide
  // lies above it (`above`: it keeps the above-others band) or beneath it.
  ::testing::AssertionResult RaiseOver(Window other, bool above);

  void Click(int wx, int wy) { desk::Click(x(), At(wx, wy)); }

 private:
  GuideWindow(const char* binary, const Desktop& desktop, bool window_manager, int screen_width, int screen_height);

  std::unique_ptr<desk::XSession> session_;
  std::optional<desk::App> app_;
  Window window_ = 0;
  std::vector<std::pair<std::string, desk::Image>> screens_;
};

// Busy loops on every core while it lives, as when a build runs beside the
// guide: the program, the window manager and the server each answer late, in
// an order that changes from run to run.
class BusyNeighbours {
 public:
  BusyNeighbours();
  ~BusyNeighbours();
  BusyNeighbours(const BusyNeighbours&) = delete;
  BusyNeighbours& operator=(const BusyNeighbours&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Opens a drop-down's list with its arrow (`arrow`, in window coordinates)
// and picks item `n` of "2" ... "9" with the mouse.
void ChooseFromList(GuideWindow& g, Point arrow, int n);

// Rows of `image` whose pixel at column `x` is `colour`.
std::vector<int> RowsOfColour(const desk::Image& image, int x, Rgb colour);

Rgb ToRgb(art::Rgb c);

// Where two shots of the same size differ, outside `ignored`: how many pixels
// and the first one, or nothing.
::testing::AssertionResult SamePixels(const desk::Image& a, const desk::Image& b, Rect ignored = {});

}  // namespace guides
