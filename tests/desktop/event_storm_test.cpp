// A storm of real input: for a fixed time each guide gets a seeded random
// stream of clicks, drags, keys and pastes on its strip, scroll bar, drop-down,
// chips and buttons (never the close button), with every error box closed as
// it comes. Afterwards it must still run, answer, be cut to the shape its
// extent and division call for, and not have grown in memory past a bound.
// DESK_STORM_SEED=N replays a run; DESK_STORM_SECONDS sets its length.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "guide_window.h"

namespace guides {
namespace {

// Resident memory of `pid` in KiB, 0 if unreadable.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> value) return value;
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

enum class Measure { kRows, kColumns, kNone };

struct Storm {
  const char* name;
  const char* binary;
  std::vector<Rect> presses;  // where a click does something: buttons, chips, scroll bar, drop-down
  std::vector<Rect> strip;    // uncovered stripe, to drag the window by
  std::optional<Rect> field;  // the drop-down's edit field
  Measure measure;            // which way the extent runs
  int line_at;                // a column (rows guide) or row (columns guide) that crosses every line
  Rect nudge_down;            // a guide without an extent shows it still answers by a nudge down
  Point close;                // the close button, pressed once the storm is over
};

// Window coordinates; the close buttons are left out on purpose.
const Storm kStorms[] = {
    {"rowguide",
     ROWGUIDE_BINARY,
     {{19, 49, 15, 12},
      {19, 65, 15, 13},
      {19, 81, 15, 13},
      {19, 96, 15, 13},
      {19, 129, 15, 13},  // nudges, on top
      {18, 164, 9, 9},
      {28, 164, 9, 9},  // chips
      {3, 46, 9, 14},
      {3, 196, 9, 14},
      {3, 60, 9, 136},   // scroll bar
      {1, 12, 39, 22}},  // drop-down
     {{0, 36, 41, 8}, {0, 176, 41, 38}, {12, 46, 3, 118}},
     Rect{2, 14, 24, 18},
     Measure::kRows,
     300,
     {},
     {25, 150}},
    {"colguide",
     COLGUIDE_BINARY,
     {{14, 488, 15, 12},
      {27, 488, 15, 13},
      {44, 488, 15, 13},
      {61, 488, 15, 13},
      {111, 488, 12, 13},
      {148, 485, 9, 9},
      {148, 495, 9, 9},
      {13, 508, 14, 9},
      {183, 508, 14, 9},
      {27, 508, 156, 9},
      {160, 483, 39, 22}},
     {{0, 480, 12, 41}, {199, 480, 14, 41}, {14, 518, 180, 3}},
     Rect{162, 485, 24, 18},
     Measure::kColumns,
     300,
     {},
     {133, 494}},
    {"lineguide",
     LINEGUIDE_BINARY,
     {{5, 17, 15, 13}, {5, 32, 15, 13}, {21, 17, 15, 13}, {10, 4, 9, 9}, {22, 4, 9, 9}},
     {{0, 50, 41, 19}},
     std::nullopt,
     Measure::kNone,
     0,
     {5, 32, 15, 13},
     {28, 39}},
    {"centregrid",
     CENTREGRID_BINARY,
     {{300, 504, 15, 13}, {313, 504, 15, 13}, {330, 504, 15, 13}, {347, 504, 15, 13}, {384, 504, 12, 13}},
     {{3, 500, 295, 21}, {431, 500, 293, 21}, {100, 20, 200, 200}},  // the strip, and marks, brackets, labels
     std::nullopt,
     Measure::kNone,
     0,
     {347, 504, 15, 13},
     {420, 510}},
};

const KeySym kKeys[] = {XK_0,     XK_1,    XK_2,         XK_5,      XK_9,      XK_a,       XK_x,        XK_space,
                        XK_minus, XK_plus, XK_BackSpace, XK_Delete, XK_Return, XK_Escape,  XK_Tab,      XK_Up,
                        XK_Down,  XK_Left, XK_Right,     XK_Home,   XK_End,    XK_Page_Up, XK_Page_Down};
const char* const kPastes[] = {"7",
                               "12",
                               "-3",
                               " 4",
                               "0x9",
                               "$5",
                               "2147483648",
                               "row",
                               "\xe2\x80\xae"
                               "evil",
                               "a\nb",
                               "\xd9\xa3",
                               "8\t",
                               "00000000000000000006"};

void PrintTo(const Storm& s, std::ostream* os) { *os << s.name; }

class EventStorm : public ::testing::TestWithParam<Storm> {
 protected:
  void SetUp() override {
    const char* seed = getenv("DESK_STORM_SEED");
    seed_ = seed && *seed ? std::strtoul(seed, nullptr, 10) : std::random_device{}();
    const char* seconds = getenv("DESK_STORM_SECONDS");
    seconds_ = seconds && *seconds ? std::atoi(seconds) : 12;
    std::cout << "storm seed " << seed_ << " (replay with DESK_STORM_SEED=" << seed_ << ")\n";
    rng_.seed(seed_);
  }

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  Point Inside(const Rect& r) { return {Uniform(r.x, r.x + r.width - 1), Uniform(r.y, r.y + r.height - 1)}; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Uniform(0, int(v.size()) - 1))];
  }

  // Error boxes and anything else the program put up besides its window:
  // closed with Return (their default button), else Escape.
  void CloseBoxes(GuideWindow& g) {
    for (int tries = 0; tries < 20; ++tries) {
      // Managed windows only: the drop-down's open list is a popup, not a box.
      const auto managed = desk::ClientList(g.x());
      std::vector<Window> boxes;
      for (Window w : desk::WindowsOfPid(g.x(), g.app().pid()))
        if (w != g.window() && std::find(managed.begin(), managed.end(), w) != managed.end()) boxes.push_back(w);
      if (boxes.empty()) return;
      ++boxes_closed_;
      Log("close a box");
      desk::Activate(g.x(), boxes.back());
      g.WaitFor([&] { return desk::ActiveWindow(g.x()) == boxes.back(); }, desk::Duration(1000));
      desk::KeyTap(g.x(), tries % 2 ? XK_Escape : XK_Return);
      g.WaitFor([&] { return !desk::WindowViewable(g.x(), boxes.back()); }, desk::Duration(1000));
    }
    ADD_FAILURE() << "a box of the program would not close";
  }

  // The last actions, for the failure message of a run that went wrong.
  void Log(std::string what) {
    log_.push_back(std::move(what));
    if (log_.size() > 12) log_.erase(log_.begin());
  }
  std::string LastActions() const {
    std::string out = "\nlast actions:";
    for (const auto& a : log_) out += "\n  " + a;
    return out;
  }
  // Who holds the pointer or keyboard, and what is mapped on the root: for
  // the message of a run whose input stopped arriving.
  static std::string InputState(GuideWindow& g) {
    Display* d = g.x().dpy();
    std::string out;
    const int pointer = XGrabPointer(d, g.x().root(), False, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(d, CurrentTime);
    const int keyboard = XGrabKeyboard(d, g.x().root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    out += "\npointer grab " + std::string(pointer == GrabSuccess ? "free" : "held elsewhere") + ", keyboard grab " +
           (keyboard == GrabSuccess ? "free" : "held elsewhere") + "\nmapped on the root:";
    Window root_ret, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, g.x().root(), &root_ret, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        out += "\n  " + std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+" +
               std::to_string(a.y) + (a.override_redirect ? " override-redirect" : "");
      }
      if (children) XFree(children);
    }
    return out;
  }

  static std::string At(Point p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

  void OneAction(GuideWindow& g, const Storm& s, desk::Clipboard& clipboard, const Point home) {
    const Point o = g.Origin();
    if (std::abs(o.x - home.x) > 150 || std::abs(o.y - home.y) > 150) {  // wandered off: drag it back
      const Point from = Inside(s.strip.front());
      desk::Drag(g.x(), g.At(from), {home.x + from.x, home.y + from.y}, 6);
      Log("drag back home from " + At(from));
      return;
    }
    const int roll = Uniform(0, 99);
    if (roll < 40) {
      const Point p = Inside(Pick(s.presses));
      g.Click(p.x, p.y);
      Log("click " + At(p));
    } else if (roll < 48) {
      const Point from = Inside(Pick(s.strip));
      const Point to{from.x + Uniform(-40, 40), from.y + Uniform(-40, 40)};
      desk::Drag(g.x(), g.At(from), g.At(to), Uniform(1, 6));
      Log("drag " + At(from) + " to " + At(to));
    } else if (roll < 53) {  // a drag that starts on a control: the scroll bar's thumb, a button, a chip
      const Point from = Inside(Pick(s.presses));
      const Point to{from.x + Uniform(-60, 60), from.y + Uniform(-60, 60)};
      desk::Drag(g.x(), g.At(from), g.At(to), Uniform(1, 6));
      Log("drag from a control " + At(from) + " to " + At(to));
    } else if (roll < 80) {
      const KeySym key = kKeys[Uniform(0, int(std::size(kKeys)) - 1)];
      const bool shift = Uniform(0, 9) == 0;
      desk::KeyTap(g.x(), key, shift ? ShiftMask : 0);
      Log(std::string("key ") + (shift ? "shift+" : "") + XKeysymToString(key));
      WaitForWindowToRest(g);
    } else if (roll < 86) {
      if (s.field) {
        const Point p = Inside(*s.field);
        g.Click(p.x, p.y);
      }
      const char* text = kPastes[Uniform(0, int(std::size(kPastes)) - 1)];
      clipboard.Set(text);
      desk::KeyTap(g.x(), XK_v, ControlMask);
      const bool taken = clipboard.WaitUntilTaken(desk::Duration(300));
      Log(std::string("paste ") + ::testing::PrintToString(std::string(text)) + (taken ? "" : " (not taken)"));
    } else if (roll < 93) {
      const Point p = Inside(Pick(s.presses));
      const unsigned button = Uniform(0, 1) ? Button3 : Button2;
      desk::Click(g.x(), g.At(p), button);
      Log("button " + std::to_string(button) + " click " + At(p));
    } else {
      const Point p = Inside(Pick(s.presses));
      const unsigned button = Uniform(0, 1) ? Button4 : Button5;
      desk::Click(g.x(), g.At(p), button);
      Log(std::string("wheel ") + (button == Button4 ? "up" : "down") + " at " + At(p));
    }
  }

  // An arrow key moves the window a moment later (the pointer stays where it
  // is), and a click aimed before that lands beside its target: wait until
  // the window stays put.
  static void WaitForWindowToRest(GuideWindow& g) {
    Point last = g.Origin();
    g.WaitFor([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const Point now = g.Origin();
      const bool still = now == last;
      last = now;
      return still;
    });
  }

  // A nudge puts the pointer back on its button a moment later, and a press
  // sent before that warp lands would land beside its target: wait until the
  // pointer stays put.
  static void WaitForPointerToRest(GuideWindow& g) {
    desk::Point last = desk::PointerPosition(g.x());
    g.WaitFor([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      const desk::Point now = desk::PointerPosition(g.x());
      const bool still = now == last;
      last = now;
      return still;
    });
  }

  // Picks "5" by typing it over the whole field, then checks that the lines
  // stand where five equal parts of the extent put them.
  void SettleAndCheck(GuideWindow& g, const Storm& s) {
    WaitForPointerToRest(g);
    if (s.measure == Measure::kNone) {  // a fixed shape, and a window that still moves when nudged
      EXPECT_EQ(desk::BoundingShape(g.x(), g.window()), start_shape_) << s.name;
      const Point before = g.Origin();
      g.Click(s.nudge_down.x + 4, s.nudge_down.y + 4);
      EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{before.x, before.y + 1}; })) << s.name;
      return;
    }
    // Back to a window a user can type into: no box, no open list (a click
    // outside an open list only closes it), the guide active.
    CloseBoxes(g);
    desk::KeyTap(g.x(), XK_Escape);
    EXPECT_TRUE(g.WaitFor([&] { return g.app().Windows() == std::vector<Window>{g.window()}; }))
        << s.name << " still shows " << g.app().Windows().size() << " windows";
    desk::Activate(g.x(), g.window());
    EXPECT_TRUE(g.WaitFor([&] { return desk::ActiveWindow(g.x()) == g.window(); }));
    g.Click(s.field->x + 4, s.field->y + 4);
    desk::KeyTap(g.x(), XK_a, ControlMask);
    desk::KeyTap(g.x(), XK_5);
    std::vector<int> lines, want;
    int extent = 0;
    const bool settled = g.WaitFor([&] {
      CloseBoxes(g);
      const desk::ShapeMask shape = g.Shape();
      const bool rows = s.measure == Measure::kRows;
      const int length = rows ? shape.height() : shape.width();
      // The strip is the only control at the window's near side.
      extent = 0;
      for (int i = 0; i < length; ++i)
        if (rows ? shape.Contains(0, i) : shape.Contains(i, shape.height() - 1)) ++extent;
      lines.clear();
      for (int i = 0; i < length; ++i)
        if (rows ? shape.Contains(s.line_at, i) : shape.Contains(i, s.line_at)) lines.push_back(i);
      const int t = extent / 5;
      want = {0, t, 2 * t, 3 * t, 4 * t, extent - 1};
      return extent > 0 && lines == want;
    });
    EXPECT_TRUE(settled) << s.name << " extent " << extent << ": lines at " << ::testing::PrintToString(lines)
                         << ", wanted " << ::testing::PrintToString(want) << "; window " << g.Geometry()
                         << LastActions() << InputState(g);
  }

  unsigned long seed_ = 0;
  int seconds_ = 12;
  std::mt19937 rng_;
  int boxes_closed_ = 0;
  std::optional<std::vector<Rect>> start_shape_;
  std::vector<std::string> log_;
};

TEST_P(EventStorm, TheGuideSurvivesAndKeepsItsShape) {
  const Storm& s = GetParam();
  GuideWindow g{s.binary};
  start_shape_ = desk::BoundingShape(g.x(), g.window());
  desk::Clipboard clipboard(g.x());
  const Point home = g.Origin();
  const auto until = [](int seconds) { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); };

  // A short warm-up first, so the bound below is on growth, not on first use.
  long warm_kib = 0;
  int actions = 0;
  for (const auto& [phase_end, measure_after] : {std::pair{until(2), true}, std::pair{until(seconds_), false}}) {
    while (std::chrono::steady_clock::now() < phase_end) {
      CloseBoxes(g);
      ASSERT_TRUE(g.app().Running()) << "after " << actions << " actions, seed " << seed_ << ": " << g.app().Describe()
                                     << LastActions();
      OneAction(g, s, clipboard, home);
      ++actions;
    }
    if (measure_after) warm_kib = ResidentKiB(g.app().pid());
  }
  CloseBoxes(g);
  ASSERT_TRUE(g.app().Running()) << "seed " << seed_ << ": " << g.app().Describe();
  const long end_kib = ResidentKiB(g.app().pid());
  std::cout << s.name << ": " << actions << " actions, " << boxes_closed_ << " boxes closed, resident " << warm_kib
            << " KiB after the warm-up, " << end_kib << " KiB at the end\n";

  SettleAndCheck(g, s);
#ifndef DESK_SANITIZED_BUILD
  // Qt's caches (glyphs, pixmaps) settle within the warm-up; steady growth
  // past this is a leak. (The sanitizers' allocator holds freed memory back
  // on purpose; there the leak check at exit stands in for this bound.)
  EXPECT_LE(end_kib - warm_kib, 8 * 1024) << "seed " << seed_;
#endif
  EXPECT_TRUE(g.app().Running()) << "seed " << seed_;
  // And it still closes cleanly.
  CloseBoxes(g);
  WaitForPointerToRest(g);
  g.Click(s.close.x, s.close.y);
  const desk::ExitStatus status = g.app().WaitExit();
  EXPECT_TRUE(status.ok()) << status << " seed " << seed_ << "\n" << g.app().Stderr();
}

INSTANTIATE_TEST_SUITE_P(EachGuide, EventStorm, ::testing::ValuesIn(kStorms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace guides
