/*
 * Starts a program on an X session of its own, waits for its window to be shown, and lets a test
 * read its place, shape and pixels and click in it. The public constructors end in the private
 * one, which builds session, program and window in that order; the methods then work on window_
 * through the session. Screens kept by SaveScreen stay in memory until the destructor, which
 * writes them only after a failure. The free functions compare pixels, pick from a drop-down list
 * and load the processor.
 */
#include <gtest/gtest.h>

#include "guide_window.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace guides {

GuideWindow::GuideWindow(const char* binary, bool window_manager, int screen_width, int screen_height)
    : GuideWindow(binary, Desktop{}, window_manager, screen_width, screen_height) {}

GuideWindow::GuideWindow(const char* binary, const Desktop& desktop) : GuideWindow(binary, desktop, true, 1920, 1080) {}

GuideWindow::GuideWindow(const char* binary, const Desktop& desktop, bool window_manager, int screen_width,
                         int screen_height)
    : session_(std::make_unique<desk::XSession>(screen_width, screen_height, window_manager)) {
  if (desktop.prepare) desktop.prepare(*session_);
  // Built in place here because it needs the finished session and must start after prepare. app_
  // is declared after session_, so it is destroyed first, as App requires.
  app_.emplace(*session_, binary, desktop.arguments, desktop.environment);
  window_ = app_->WaitForWindow();
  // Throwing here skips ~GuideWindow, as no constructor has finished, but the members already
  // built are still destroyed.
  if (window_ == 0) throw std::runtime_error("no window: " + app_->Describe());
  // Opened as a user sees it: active (it takes the keys) and painted.
  if (window_manager) desk::WaitUntil([&] { return desk::ActiveWindow(*session_) == window_; });
  // A nested compositor shows it, and passes it the pointer, a while later.
  desk::WaitUntil([&] { return desk::ShownAsDrawn(*session_, window_); }, desk::kStartTimeout);
  SettledShot();
}

Rect GuideWindow::Geometry() {
  const auto g = desk::RootGeometry(x(), window_);
  return g ? *g : Rect{};
}

desk::ShapeMask GuideWindow::Shape() {
  const Rect g = Geometry();
  const auto rects = desk::BoundingShape(x(), window_);
  return desk::ShapeMask(rects ? *rects : std::vector<Rect>{}, g.width, g.height);
}

::testing::AssertionResult GuideWindow::RaiseOver(Window other, bool above) {
  desk::Activate(x(), other);
  desk::Raise(x(), other);
  // The order runs from bottom to top, so a later position lies higher. Both windows must be
  // found: end() compares greater than any position, so a missing guide would otherwise pass as
  // lying above.
  const bool reached = WaitFor([&] {
    const auto order = desk::StackingOrder(x());
    const auto mine = std::find(order.begin(), order.end(), window_);
    const auto theirs = std::find(order.begin(), order.end(), other);
    return mine != order.end() && theirs != order.end() && (mine > theirs) == above;
  });
  // A nested compositor shows the new order, and picks by it, a while later.
  if (reached && WaitFor([&] { return desk::ShownAsDrawn(x(), window_); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (above ? "does not stay above a window raised over it"
                                                 : "is not an ordinary window again");
}

desk::Image GuideWindow::Shot() { return desk::Screenshot(x(), Geometry()); }

desk::Image GuideWindow::SettledShot() {
  // Still pixels on the screen are not yet the program's last under a nested
  // compositor, which shows them a frame or more later.
  desk::WaitUntil([&] { return desk::ShownAsDrawn(x(), window_); });
  return desk::SettledScreenshot(x(), Geometry());
}

Point GuideWindow::PointerInWindow() {
  const Point p = desk::PointerPosition(x());
  const Point o = Origin();
  // Negative when the pointer is left of or above the window: pointer (90, 50) with the origin at
  // (100, 40) gives (-10, 10).
  return {p.x - o.x, p.y - o.y};
}

bool GuideWindow::WaitFor(const std::function<bool()>& condition, desk::Duration timeout) {
  return desk::WaitUntil(condition, timeout);
}

void GuideWindow::SaveScreen(const std::string& name) { screens_.emplace_back(name, desk::Screenshot(x())); }

GuideWindow::~GuideWindow() {
  // A passing test leaves no files behind; a failing one leaves what the
  // user would have seen, in the build tree.
  if (!::testing::Test::HasFailure() || !x().dpy()) return;  // no screen left after EndServer()
  // An exception leaving a destructor would end the whole test program, so failures to save are
  // only reported.
  try {
    screens_.emplace_back("at_failure", desk::Screenshot(x()));
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = DESK_FAILURE_SHOT_DIR;
    std::filesystem::create_directories(dir);
    for (const auto& [name, image] : screens_) {
      std::string file = std::string(info ? info->test_suite_name() : "desktop") + "." + (info ? info->name() : "") +
                         "." + name + "." + std::to_string(getpid()) + ".png";
      // A slash would name a subdirectory that was not created: suite "EachGuide/Faces" becomes
      // "EachGuide_Faces".
      std::replace(file.begin(), file.end(), '/', '_');  // parameterised tests' names

      std::cerr << (image.SavePng((dir / file).string()) ? "screen saved: " : "could not save ")
                << (dir / file).string() << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "could not save the failing test's screens: " << e.what() << "\n";
  }
}

std::vector<int> RowsOfColour(const desk::Image& image, int x, Rgb colour) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixel(x, y) == colour) rows.push_back(y);
  return rows;
}

Rgb ToRgb(art::Rgb c) { return {c.r, c.g, c.b}; }

BusyNeighbours::BusyNeighbours() {
  // hardware_concurrency() may return 0 when the count is unknown; at least two threads run even
  // then.
  const unsigned n = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < n; ++i)
    threads_.emplace_back([this] {
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    });
}

BusyNeighbours::~BusyNeighbours() {
  // Must come before the joins, since the loops end only when they see the flag.
  stop_ = true;
  for (auto& t : threads_) t.join();
}

// The ASSERT macros return from this function alone, so a caller that must not go on after a
// failure has to check for it.
void ChooseFromList(GuideWindow& g, Point arrow, int n) {
  g.Click(arrow.x, arrow.y);
  Window list = 0;
  ASSERT_TRUE(g.WaitFor([&] {
    for (Window w : g.app().Windows())
      if (w != g.window()) list = w;
    return list != 0;
  })) << "the list opens";
  Rect r;
  ASSERT_TRUE(g.WaitFor([&] {
    const auto geometry = desk::RootGeometry(g.x(), list);
    if (geometry) r = *geometry;
    return geometry && r.height > 8 * 10;
  }));
  // A nested compositor shows the list, and passes it the pointer, a while later.
  ASSERT_TRUE(g.WaitFor([&] { return desk::ShownAsDrawn(g.x(), list); }));
  // Item "2" has index 0, hence n - 2; the added half height aims at the item's middle. With a
  // list 160 high, items are 20 high and n = 5 clicks 60 + 10 = 70 below its top.
  const int item_height = r.height / 8;  // all eight items show at once
  desk::Click(g.x(), r.x + r.width / 2, r.y + item_height * (n - 2) + item_height / 2);
  ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), list); }));
}

::testing::AssertionResult SamePixels(const desk::Image& a, const desk::Image& b, Rect ignored) {
  if (a.width() != b.width() || a.height() != b.height())
    return ::testing::AssertionFailure() << "sizes " << a.width() << "x" << a.height() << " and " << b.width() << "x"
                                         << b.height();
  long differing = 0;
  std::optional<Point> first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      // The right and bottom edges are exclusive, so a rectangle of zero width or height leaves
      // out no pixel.
      if (x >= ignored.x && x < ignored.x + ignored.width && y >= ignored.y && y < ignored.y + ignored.height) continue;
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      ++differing;
      if (!first) first = Point{x, y};
    }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << *first;
}

}  // namespace guides
