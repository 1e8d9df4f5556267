// Checks that the harness tells the truth about the display: what it draws,
// shapes, clicks and reports is compared with what the X server and the window
// manager actually did.
// GoogleTest first: Xlib's None and Bool macros would break its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef DESK_HAVE_ZLIB
#include <zlib.h>
#endif

#include "harness/harness.h"
#include "harness/process.h"

namespace {

using namespace desk;

constexpr Rgb kRed = RgbFromHex(0xd02020);
constexpr Rgb kGreen = RgbFromHex(0x20c040);
constexpr Rgb kBlue = RgbFromHex(0x2040e0);
constexpr Rgb kBlack = RgbFromHex(0x000000);

bool Contains(const std::vector<Window>& list, Window w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// Index of `w` in a bottom-to-top stacking list, -1 if absent.
int StackIndex(XSession& x, Window w) {
  // An absent window gives -1, below every real index, so a check that it lies above a listed
  // window fails.
  auto s = StackingOrder(x);
  auto it = std::find(s.begin(), s.end(), w);
  return it == s.end() ? -1 : static_cast<int>(it - s.begin());
}

// Signal 0 delivers nothing and just checks that the pid exists. ESRCH is required because kill()
// also fails, with EPERM, for a live process of another user.
bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The link names the running test binary, so a test can launch a second copy of it whatever the
// working directory is.
std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// ---------------------------------------------------------------------------
// The test binary doubles as a tiny X program for the App tests, selected by
// DESK_HARNESS_HELPER.

int HelperMain(const std::string& mode) {
  if (mode.rfind("exit:", 0) == 0) {
    const int code = std::atoi(mode.c_str() + 5);
    std::cout << "out:" << code << std::endl;
    std::cerr << "err:" << code << std::endl;
    return code;
  }
  if (mode == "signal") {
    raise(SIGUSR1);
    return 0;
  }
  if (mode == "env") {
    for (const char* name : {"DISPLAY", "HOME", "XDG_CONFIG_HOME", "WAYLAND_DISPLAY", "DESK_EXTRA"}) {
      const char* v = getenv(name);
      std::cout << name << "=" << (v ? v : "<unset>") << "\n";
    }
    return 0;
  }
  if (mode == "connect") {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    XCloseDisplay(d);
    return 0;
  }
  auto open_window = [](Display* d, const std::string& title, int x, int y) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 160, 90, 0, 0, 0x808080);
    XStoreName(d, w, title.c_str());
    long pid = getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    return w;
  };
  if (mode.rfind("window:", 0) == 0) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    XMapWindow(d, open_window(d, mode.substr(7), 40, 40));
    XFlush(d);
    for (;;) pause();
  }
  if (mode == "warp") {
    // Sends the pointer to (50, 50) whenever it moves over the window.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    Window w = open_window(d, "warps the pointer", 200, 200);
    XSelectInput(d, w, PointerMotionMask);
    XMapWindow(d, w);
    for (;;) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MotionNotify) XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 50, 50);
      XFlush(d);
    }
  }
  if (mode == "wm-move") {
    // Like a toolkit's "system move": a press hands the drag to the window manager.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    Window w = open_window(d, "moved by the wm", 100, 100);
    XSelectInput(d, w, ButtonPressMask);
    XMapWindow(d, w);
    for (;;) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != ButtonPress) continue;
      // A program takes a moment to answer, and starts the move from where the
      // pointer is by then, as toolkits do.
      usleep(30000);
      Window root_ret, child;
      int px = e.xbutton.x_root, py = e.xbutton.y_root, wx, wy;
      unsigned int mask;
      XQueryPointer(d, DefaultRootWindow(d), &root_ret, &child, &px, &py, &wx, &wy, &mask);
      XUngrabPointer(d, CurrentTime);
      XEvent m{};
      m.xclient.type = ClientMessage;
      m.xclient.window = w;
      m.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
      m.xclient.format = 32;
      m.xclient.data.l[0] = px;
      m.xclient.data.l[1] = py;
      m.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
      m.xclient.data.l[3] = static_cast<long>(e.xbutton.button);
      m.xclient.data.l[4] = 1;
      XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
      XFlush(d);
    }
  }
  if (mode == "follow") {
    // Follows the pointer itself while the button is held, as a guide's drag
    // does: the window keeps its distance from where it was pressed. Frameless,
    // so a move puts the window itself where it asks.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    Window w = open_window(d, "follows the pointer", 200, 150);
    const long no_decorations[5] = {2, 0, 0, 0, 0};  // _MOTIF_WM_HINTS: decorations, none
    const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(no_decorations), 5);
    XSelectInput(d, w, ButtonPressMask | PointerMotionMask);
    XMapWindow(d, w);
    int offset_x = 0, offset_y = 0;
    for (;;) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ButtonPress) offset_x = e.xbutton.x, offset_y = e.xbutton.y;
      if (e.type == MotionNotify && (e.xmotion.state & Button1Mask))
        XMoveWindow(d, w, e.xmotion.x_root - offset_x, e.xmotion.y_root - offset_y);
      XFlush(d);
    }
  }
  std::cerr << "unknown helper mode " << mode << "\n";
  return 2;
}

// Meant for Launch's extra_env: main() in the child finds the variable and runs HelperMain instead
// of the tests.
std::map<std::string, std::string> Helper(const std::string& mode) { return {{"DESK_HARNESS_HELPER", mode}}; }

// ---------------------------------------------------------------------------

class Desktop : public ::testing::Test {
 protected:
  // Built anew for each test, so windows, stacking and pointer position do not carry over. The
  // edge values in the tests, such as 799 and 599, follow from this size.
  XSession x{800, 600};
};

TEST_F(Desktop, ScreenshotShowsPlainWindowExactlyWhereItWasPut) {
  // The last column is 100 + 200 - 1 = 299 and the last row 120 + 150 - 1 = 269. The cases below
  // take the four corners, the middle, and points one pixel beyond each side.
  const Rect where{100, 120, 200, 150};
  Window w = CreatePlainWindow(x, where, kRed);
  EXPECT_EQ(RootGeometry(x, w), where);

  const Image shot = Screenshot(x);
  ASSERT_EQ(shot.width(), 800);
  ASSERT_EQ(shot.height(), 600);
  struct Case {
    Point p;
    bool red;
  } cases[] = {
      {{100, 120}, true}, {{299, 120}, true},  {{100, 269}, true},  {{299, 269}, true},  {{200, 195}, true},
      {{99, 200}, false}, {{300, 200}, false}, {{200, 119}, false}, {{200, 270}, false}, {{600, 500}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(shot.root_pixel(c.p.x, c.p.y) == kRed, c.red) << "at " << c.p;
  // Nothing else on screen is that red: the whole window and only it.
  EXPECT_EQ(shot.Count(kRed), 200L * 150);
  EXPECT_EQ(shot.root_pixel(700, 550), kBlack);  // the bare root

  // A part of the screen, and one that runs off the edge.
  const Image part = Screenshot(x, {90, 110, 50, 50});
  EXPECT_EQ(part.origin(), (Point{90, 110}));
  // The part starts at root (90, 110), so its pixel (10, 10) is root (100, 120), the window's
  // first pixel, and (9, 10) is the column just left of it.
  EXPECT_EQ(part.pixel(10, 10), kRed);
  EXPECT_NE(part.pixel(9, 10), kRed);
  // Only what lies on the screen is returned: 800 - 780 = 20 columns and 600 - 590 = 10 rows of
  // the 50 by 50 asked for.
  const Image corner = Screenshot(x, {780, 590, 50, 50});
  EXPECT_EQ(corner.width(), 20);
  EXPECT_EQ(corner.height(), 10);
}

TEST_F(Desktop, ShapeRectanglesReadBackAndCutTheWindow) {
  const Rect where{50, 60, 200, 100};
  Window shaped = CreatePlainWindow(x, where, kGreen, "shaped");
  Window plain = CreatePlainWindow(x, {400, 300, 120, 80}, kBlue, "plain");

  // Two separate bands, so the server keeps them as two rectangles.
  XRectangle rects[] = {{10, 10, 30, 20}, {100, 50, 40, 30}};
  // YXBanded promises the server a list sorted by y and then x in separate bands. Rows 10 to 29
  // and 50 to 79 keep that promise; a list that breaks it may be refused or give an undefined
  // shape.
  XShapeCombineRectangles(x.dpy(), shaped, ShapeBounding, 0, 0, rects, 2, ShapeSet, YXBanded);
  XSync(x.dpy(), False);

  auto bounding = BoundingShape(x, shaped);
  ASSERT_TRUE(bounding.has_value());
  EXPECT_EQ(*bounding, (std::vector<Rect>{{10, 10, 30, 20}, {100, 50, 40, 30}}));
  EXPECT_TRUE(IsShaped(x, shaped));
  EXPECT_FALSE(IsShaped(x, plain));
  // A window without a shape reports its full rectangle, in its own coordinates, and not an absent
  // or empty value.
  EXPECT_EQ(BoundingShape(x, plain), (std::vector<Rect>{{0, 0, 120, 80}}));

  const ShapeMask mask(*bounding, where.width, where.height);
  // 600 + 1200 = 1800 pixels, the number the screenshot is later expected to show in green.
  EXPECT_EQ(mask.Area(), 30L * 20 + 40L * 30);
  struct Case {
    Point p;
    bool in;
  } cases[] = {{{10, 10}, true}, {{39, 29}, true},  {{40, 29}, false}, {{39, 30}, false},
               {{9, 10}, false}, {{100, 50}, true}, {{139, 79}, true}, {{140, 79}, false},
               {{0, 0}, false},  {{-1, 15}, false}, {{500, 60}, false}};
  // Right and bottom edges are exclusive: the first band starts at column 10 and is 30 wide, so 39
  // is inside and 40 is not. Points outside the whole area are simply not contained.
  for (const auto& c : cases) EXPECT_EQ(mask.Contains(c.p), c.in) << "at " << c.p;

  // Rectangles running over the edges are cut to the area.
  const ShapeMask clipped({{-5, -5, 10, 10}, {195, 95, 10, 10}}, 200, 100);
  // Each rectangle keeps a 5 by 5 corner: columns and rows 0 to 4 of the first, columns 195 to 199
  // and rows 95 to 99 of the second, so 25 + 25 = 50.
  EXPECT_EQ(clipped.Area(), 50);
  for (const auto& c : std::vector<Case>{{{0, 0}, true},
                                         {{4, 4}, true},
                                         {{5, 4}, false},
                                         {{199, 99}, true},
                                         {{195, 95}, true},
                                         {{200, 99}, false},
                                         {{0, 99}, false}})
    EXPECT_EQ(clipped.Contains(c.p), c.in) << "clipped, at " << c.p;

  // On screen only the shaped parts are green; the root shows through the rest.
  ASSERT_TRUE(WaitUntil([&] { return Screenshot(x, where).Count(kGreen) == mask.Area(); }))
      << Screenshot(x, where).Count(kGreen) << " green pixels";
  const Image shot = Screenshot(x, where);
  // The capture covers exactly the window's rectangle, so these are window coordinates. (10, 10)
  // opens the first band, and (60, 40) falls in the gap between the two.
  EXPECT_EQ(shot.pixel(10, 10), kGreen);
  EXPECT_EQ(shot.pixel(60, 40), kBlack);
}

TEST_F(Desktop, InputShapeDecidesWhichWindowGetsTheClick) {
  Window below = CreatePlainWindow(x, {100, 100, 300, 200}, kBlue, "below");
  Window above = CreatePlainWindow(x, {100, 100, 300, 200}, kGreen, "above");
  // Both windows cover the same rectangle, so the test needs the green one on top: otherwise a
  // click reaching the blue one would prove nothing about the input shape.
  ASSERT_GT(StackIndex(x, above), StackIndex(x, below));

  // The upper window takes clicks only on its left half.
  XRectangle left = {0, 0, 150, 200};
  // ShapeInput changes only where the pointer hits the window; its drawn area stays whole.
  XShapeCombineRectangles(x.dpy(), above, ShapeInput, 0, 0, &left, 1, ShapeSet, Unsorted);
  XSelectInput(x.dpy(), below, ButtonPressMask);
  XSelectInput(x.dpy(), above, ButtonPressMask);
  XSync(x.dpy(), False);
  EXPECT_EQ(InputShape(x, above), (std::vector<Rect>{{0, 0, 150, 200}}));

  // Root (120, 130) minus the window's corner (100, 100) is (20, 30), inside the left 150 columns.
  Click(x, 120, 130);
  auto on_above = WaitForEvent(x, above, ButtonPress);
  ASSERT_TRUE(on_above.has_value());
  EXPECT_EQ(on_above->xbutton.x, 20);
  EXPECT_EQ(on_above->xbutton.y, 30);
  EXPECT_EQ(on_above->xbutton.button, static_cast<unsigned>(Button1));

  Click(x, 350, 250, Button3);  // right half: through the hole to the window below
  auto on_below = WaitForEvent(x, below, ButtonPress);
  ASSERT_TRUE(on_below.has_value());
  EXPECT_EQ(on_below->xbutton.x, 250);
  EXPECT_EQ(on_below->xbutton.y, 150);
  EXPECT_EQ(on_below->xbutton.button, static_cast<unsigned>(Button3));
  // The earlier press on this window must already have been taken off the queue by the first wait,
  // so anything found now would be a second one. Since success means that nothing comes, the wait
  // is kept to 100 ms.
  EXPECT_FALSE(WaitForEvent(x, above, ButtonPress, Duration(100)).has_value());
}

TEST_F(Desktop, PointerGoesWhereItIsMovedAndStaysOnScreen) {
  struct Case {
    Point to;
    Point expected;
  } cases[] = {
      {{0, 0}, {0, 0}},       {{799, 599}, {799, 599}},  {{123, 456}, {123, 456}},
      {{-40, 300}, {0, 300}}, {{900, 5000}, {799, 599}},
  };
  // Each axis is clamped by itself on the 800 by 600 screen: (-40, 300) keeps its y and becomes
  // (0, 300), while (900, 5000) is cut on both axes to (799, 599).
  for (const auto& c : cases) {
    MovePointer(x, c.to);
    EXPECT_EQ(PointerPosition(x), c.expected) << "moved to " << c.to;
  }
}

TEST_F(Desktop, PointerMoveDoesNotWaitOutAProgramThatWarpsIt) {
  App app = Launch(x, SelfPath(), {}, Helper("warp"));
  Window w = app.WaitForWindow();
  ASSERT_NE(w, static_cast<Window>(None)) << app.Describe();
  const Rect g = *RootGeometry(x, w);
  // The helper throws the pointer to (50, 50) on each motion, so the position asked for may be
  // gone before anyone can read it. MovePointer has to return within a second all the same. Adding
  // i gives each round a slightly different target.
  for (int i = 0; i < 5; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    MovePointer(x, g.x + 20 + i, g.y + 20);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // Waiting for the warp here keeps a late one from this round out of the timing of the next.
    EXPECT_TRUE(WaitUntil([&] { return PointerPosition(x) == Point{50, 50}; })) << PointerPosition(x);
  }
}

// A pointer that follows a window moved since the last click, by the window's
// own step (as one follows a nudged button), clicks where it stands on the
// window; under mutter 48 the seat passes no motion on for it.
TEST_F(Desktop, AClickFollowingAMovedWindowLandsWhereThePointerIsOnIt) {
  Window w = CreatePlainWindow(x, {100, 100, 300, 200}, kBlue, "moving target");
  XSelectInput(x.dpy(), w, ButtonPressMask);
  XSync(x.dpy(), False);
  const Point on_window{40, 30};
  const Point steps[] = {{0, 0}, {1, 0}, {1, 0}, {0, 1}, {-3, 2}, {0, 0}};
  for (const Point step : steps) {
    const Rect was = *RootGeometry(x, w);
    const Point to{was.x + step.x, was.y + step.y};
    if (step != Point{}) {
      XMoveWindow(x.dpy(), w, to.x, to.y);
      XSync(x.dpy(), False);
      ASSERT_TRUE(WaitUntil([&] {
        const auto now = RootGeometry(x, w);
        return now && Point{now->x, now->y} == to;
      })) << "the window moved by "
          << step << " from " << Point{was.x, was.y};
    }
    Click(x, to.x + on_window.x, to.y + on_window.y);
    const auto press = WaitForEvent(x, w, ButtonPress);
    ASSERT_TRUE(press.has_value()) << "after a move by " << step;
    EXPECT_EQ((Point{press->xbutton.x, press->xbutton.y}), on_window) << "after a move by " << step;
  }
}

TEST_F(Desktop, DragPressesMovesAndReleases) {
  Window w = CreatePlainWindow(x, {0, 0, 400, 300}, kBlue, "drag target");
  XSelectInput(x.dpy(), w, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
  XSync(x.dpy(), False);
  // The way is (200, 100) long, so four steps are (50, 25) each: (70, 55), (120, 80), (170, 105)
  // and (220, 130).
  const Point from{20, 30}, to{220, 130};
  // Through Drag, and by hand with no pause after the press: either way each
  // step arrives where it was sent, even while openbox is looking at the press.
  const std::function<void()> ways[] = {
      [&] { Drag(x, from, to, 4); },
      [&] {
        MovePointer(x, from);
        Press(x);
        for (int i = 1; i <= 4; ++i) MovePointer(x, from.x + 50 * i, from.y + 25 * i);
        Release(x);
      },
  };
  for (const auto& drag : ways) {
    // Parks the pointer away from the start, so that the move to it makes a motion event on both
    // rounds. The loop then discards motions until 20 ms pass without one, which keeps this move
    // out of the counts.
    MovePointer(x, 300, 250);
    while (WaitForEvent(x, w, MotionNotify, Duration(20))) {
    }
    drag();
    auto press = WaitForEvent(x, w, ButtonPress);
    auto release = WaitForEvent(x, w, ButtonRelease);
    ASSERT_TRUE(press && release);
    EXPECT_EQ((Point{press->xbutton.x_root, press->xbutton.y_root}), from);
    EXPECT_EQ((Point{release->xbutton.x_root, release->xbutton.y_root}), to);
    // X reports the button state as it was just before the event, so a release still shows its own
    // button as down.
    EXPECT_TRUE(release->xbutton.state & Button1Mask);  // held down until the release
    // First the move to the start with no button down, then each step held.
    std::vector<Point> free, held;
    // The button bit in each motion's state sorts it into one list or the other. Comparing whole
    // lists also catches steps that are missing, merged or doubled.
    while (auto m = WaitForEvent(x, w, MotionNotify, Duration(50)))
      (m->xmotion.state & Button1Mask ? held : free).push_back({m->xmotion.x_root, m->xmotion.y_root});
    EXPECT_EQ(free, (std::vector<Point>{from}));
    EXPECT_EQ(held, (std::vector<Point>{{70, 55}, {120, 80}, {170, 105}, {220, 130}}));
    EXPECT_EQ(PointerPosition(x), to);
  }
}

TEST_F(Desktop, DragCarriesAWindowTheWindowManagerMoves) {
  App app = Launch(x, SelfPath(), {}, Helper("wm-move"));
  Window w = app.WaitForWindow();
  ASSERT_NE(w, static_cast<Window>(None)) << app.Describe();
  // Measured and not assumed to be the (100, 100) the helper asks for, because the window manager
  // may place the window elsewhere.
  const Rect before = *RootGeometry(x, w);
  const Point from{before.x + 20, before.y + 20};
  // The helper starts the move from where the pointer is about 30 ms after the press, so a drag
  // that ran ahead of it would leave the window short. Six steps of (10, 7) must carry it the full
  // (60, 42).
  Drag(x, from, {from.x + 60, from.y + 42}, 6);
  // The window manager moves the window in its own time, hence the polling. The geometry is tested
  // before use since a vanished window has none.
  EXPECT_TRUE(WaitUntil([&] {
    auto now = RootGeometry(x, w);
    return now && now->x == before.x + 60 && now->y == before.y + 42;
  })) << "from "
      << before << " to " << RootGeometry(x, w).value_or(Rect{});
}

TEST_F(Desktop, WindowManagerListsWindowsAndKeepsAboveOnTop) {
  Window a = CreatePlainWindow(x, {50, 50, 200, 200}, kRed, "first");
  Window b = CreatePlainWindow(x, {150, 150, 200, 200}, kGreen, "second");
  auto clients = ClientList(x);
  ASSERT_TRUE(Contains(clients, a) && Contains(clients, b));
  // The client list runs from oldest to newest, so the first window comes before the second even
  // when the stacking changes later.
  EXPECT_LT(std::find(clients.begin(), clients.end(), a), std::find(clients.begin(), clients.end(), b));
  // Root (200, 200) lies in both windows, the first spanning 50 to 249 and the second 150 to 349
  // on each axis, so its colour tells which one is on top.
  auto overlap = [&] { return Screenshot(x, {200, 200, 1, 1}).pixel(0, 0); };
  EXPECT_GT(StackIndex(x, b), StackIndex(x, a));
  EXPECT_EQ(overlap(), kGreen);  // newer on top

  Raise(x, a);
  ASSERT_TRUE(WaitUntil([&] { return StackIndex(x, a) > StackIndex(x, b); }));
  // A wait of its own, as the new stacking order can be visible in the list before the uncovered
  // part has been painted.
  EXPECT_TRUE(WaitUntil([&] { return overlap() == kRed; }));

  RequestNetWmState(x, b, "_NET_WM_STATE_ABOVE", true);
  // Once the WM has caught up, the request has been carried out: no waiting.
  ASSERT_TRUE(SyncWithWindowManager(x));
  EXPECT_TRUE(HasNetWmState(x, b, "_NET_WM_STATE_ABOVE"));
  EXPECT_FALSE(HasNetWmState(x, a, "_NET_WM_STATE_ABOVE"));
  EXPECT_GT(StackIndex(x, b), StackIndex(x, a));
  EXPECT_TRUE(WaitUntil([&] { return overlap() == kGreen; }));

  // Raising and activating the normal window does not lift it over one kept above.
  Raise(x, a);
  Activate(x, a);
  // Activation is asked for after the raise, so the test takes its arrival as the sign that both
  // were dealt with, and checks the order below without waiting.
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow(x) == a; }));
  EXPECT_GT(StackIndex(x, b), StackIndex(x, a));
  EXPECT_EQ(overlap(), kGreen);

  RequestNetWmState(x, b, "_NET_WM_STATE_ABOVE", false);
  EXPECT_TRUE(WaitUntil([&] { return !HasNetWmState(x, b, "_NET_WM_STATE_ABOVE"); }));
}

TEST_F(Desktop, TitlesAndClassReadBackInUtf8) {
  Window w = CreatePlainWindow(x, {10, 10, 50, 50}, kBlue, "Grüße ✓");
  EXPECT_EQ(WindowTitle(x, w), "Grüße ✓");
  EXPECT_EQ(WmName(x, w), "Grüße ✓");
  EXPECT_EQ(FindWindowByTitle(x, "Grüße ✓"), w);
  // Titles must match whole: the first word alone finds nothing. The timeout is short because
  // running out is the expected result.
  EXPECT_EQ(FindWindowByTitle(x, "Grüße", Duration(50)), static_cast<Window>(None));
  auto cls = WmClass(x, w);
  ASSERT_TRUE(cls);
  EXPECT_EQ(cls->instance, "desk-plain");
  EXPECT_EQ(cls->klass, "DeskPlain");

  // An old-style Latin-1 WM_NAME and no _NET_WM_NAME.
  const unsigned char latin1[] = {'G', 'r', 0xFC, 0xDF, 'e'};
  // 0xFC and 0xDF are ü and ß in Latin-1, the encoding of the STRING type. WmName has to turn them
  // into UTF-8, where each takes two bytes.
  XChangeProperty(x.dpy(), w, XA_WM_NAME, XA_STRING, 8, PropModeReplace, latin1, sizeof latin1);
  // With this property gone WmName falls back to WM_NAME, while WindowTitle reports no title at
  // all.
  XDeleteProperty(x.dpy(), w, x.atom("_NET_WM_NAME"));
  XSync(x.dpy(), False);
  EXPECT_EQ(WmName(x, w), "Grüße");
  EXPECT_EQ(WindowTitle(x, w), std::nullopt);
}

TEST_F(Desktop, IconPixelsKeepAllThirtyTwoBits) {
  Window w = CreatePlainWindow(x, {10, 10, 50, 50}, kBlue, "icon");
  // Two icons, 2x1 and 1x1; opaque pixels have the top bit set, the case a
  // careless reading of Xlib's long-sized items gets wrong.
  const long data[] = {2, 1, static_cast<long>(0xFFD02020u), 0x80000000L, 1, 1, 0x7F00FF00L};
  // An icon is its width, its height and then width times height pixels. That makes 2 + 2 items
  // for the first and 2 + 1 for the second, and the last argument counts those 7 items, not bytes.
  XChangeProperty(x.dpy(), w, x.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data), 7);
  XSync(x.dpy(), False);
  auto icons = NetWmIcon(x, w);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].width, 2);
  EXPECT_EQ(icons[0].height, 1);
  EXPECT_EQ(icons[0].argb, (std::vector<std::uint32_t>{0xFFD02020u, 0x80000000u}));
  EXPECT_EQ(icons[1].argb, (std::vector<std::uint32_t>{0x7F00FF00u}));

  // A truncated property yields the sound icons before the damage, nothing more.
  const long broken[] = {1, 1, 0x11223344L, 4, 4, 0};
  // The second icon claims 4 by 4, which needs 16 pixels, but one item is left. The reader must
  // check the claimed size against what remains.
  XChangeProperty(x.dpy(), w, x.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(broken), 6);
  XSync(x.dpy(), False);
  icons = NetWmIcon(x, w);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].argb, (std::vector<std::uint32_t>{0x11223344u}));
}

TEST_F(Desktop, TypedKeysArriveWithTheRightKeysymsAndModifiers) {
  Window w = CreatePlainWindow(x, {100, 100, 200, 100}, kBlue, "typing");
  XSelectInput(x.dpy(), w, KeyPressMask);
  XSync(x.dpy(), False);
  // Key events go to the window with the focus, so typing before the activation has happened would
  // send the first keys elsewhere.
  Activate(x, w);
  ASSERT_TRUE(WaitUntil([&] { return ActiveWindow(x) == w; }));

  // 'é' is on no key of the default US map, so it needs a spare keycode.
  TypeText(x, "aB!é\n");
  KeyTap(x, XK_s, ControlMask);
  KeyTap(x, XK_x, Mod1Mask | Mod4Mask);
  // One entry for each character and tap, in order. Capitals and '!' come with Shift, the newline
  // arrives as Return, and 'é' comes unshifted from its spare keycode.
  struct Expect {
    KeySym sym;
    unsigned int state;
  } expected[] = {{XK_a, 0},      {XK_B, ShiftMask},   {XK_exclam, ShiftMask},     {XK_eacute, 0},
                  {XK_Return, 0}, {XK_s, ControlMask}, {XK_x, Mod1Mask | Mod4Mask}};
  // Other state bits, such as those of lock keys, are masked out: they do not come from the typing
  // under test.
  const unsigned int kMods = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
  // Ask the server's current map (not Xlib's cache) what a pressed key means.
  auto meaning = [&](const XKeyEvent& k) {
    int per = 0;
    // The spare keycode for 'é' gets its meaning while the test runs, so a cached map could be out
    // of date. The returned list belongs to the caller, hence the XFree.
    KeySym* syms = XGetKeyboardMapping(x.dpy(), static_cast<KeyCode>(k.keycode), 1, &per);
    if (!syms) return static_cast<KeySym>(NoSymbol);
    // The second symbol of a key is its shifted one. Keys that have none fall back to the first,
    // so a shifted press still yields a symbol.
    const KeySym sym = (k.state & ShiftMask) && per > 1 && syms[1] != NoSymbol ? syms[1] : syms[0];
    XFree(syms);
    return sym;
  };
  // The presses of the modifier keys themselves are left out.
  auto next_key = [&](Duration timeout) -> std::optional<XKeyEvent> {
    // Each skipped modifier press starts the timeout anew. For 'B' the Shift press is dropped and
    // the letter's own press is returned.
    while (auto ev = WaitForEvent(x, w, KeyPress, timeout))
      if (!IsModifierKey(meaning(ev->xkey))) return ev->xkey;
    return std::nullopt;
  };
  for (const auto& e : expected) {
    auto key = next_key(kDefaultTimeout);
    ASSERT_TRUE(key.has_value()) << "no key press for keysym " << e.sym;
    EXPECT_EQ(meaning(*key), e.sym);
    EXPECT_EQ(key->state & kMods, e.state) << "keysym " << e.sym;
  }
  EXPECT_FALSE(next_key(Duration(50)).has_value());
  // 0xC3 opens a two-byte UTF-8 sequence, and the second byte is not there.
  EXPECT_THROW(TypeText(x, "\xC3"), std::invalid_argument);
}

TEST_F(Desktop, VanishedWindowIsReportedAbsentNotFatal) {
  Window w = CreatePlainWindow(x, {10, 10, 50, 50}, kBlue, "doomed");
  ASSERT_TRUE(WindowExists(x, w));
  XDestroyWindow(x.dpy(), w);
  XSync(x.dpy(), False);
  // The window manager learns of the destruction on its own connection; waiting until it has
  // dropped the window keeps it from touching the checks below.
  ASSERT_TRUE(WaitUntil([&] { return !Contains(ClientList(x), w); }));

  EXPECT_FALSE(WindowExists(x, w));
  EXPECT_FALSE(WindowViewable(x, w));
  EXPECT_EQ(RootGeometry(x, w), std::nullopt);
  EXPECT_EQ(BoundingShape(x, w), std::nullopt);
  EXPECT_EQ(InputShape(x, w), std::nullopt);
  EXPECT_FALSE(IsShaped(x, w));
  EXPECT_EQ(WindowTitle(x, w), std::nullopt);
  EXPECT_TRUE(NetWmState(x, w).empty());
  EXPECT_TRUE(NetWmIcon(x, w).empty());
  // Raising a dead window must neither stop the test nor leave an error behind, which the next
  // check confirms.
  Raise(x, w);
  // Those errors were the queries' own; an error outside any query is kept for the test.
  EXPECT_TRUE(x.TakeErrors().empty());
  // A plain Xlib call on the dead window, made outside the harness's helpers, so its BadWindow
  // must be recorded once with the window's id.
  XMapWindow(x.dpy(), w);
  auto errors = x.TakeErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].error_code, BadWindow);
  EXPECT_EQ(errors[0].resource, w);
  EXPECT_NE(errors[0].text.find("BadWindow"), std::string::npos) << errors[0].text;
}

TEST_F(Desktop, LaunchedProgramsWindowIsFoundByItsPid) {
  // Started first, so a search that took just any window on the display would be likely to return
  // this one.
  App other = Launch(x, SelfPath(), {}, Helper("window:decoy"));
  App app = Launch(x, SelfPath(), {}, Helper("window:helper window"));
  Window w = app.WaitForWindow();
  ASSERT_NE(w, static_cast<Window>(None)) << app.Describe();
  EXPECT_EQ(WmName(x, w), "helper window");
  EXPECT_TRUE(Contains(ClientList(x), w));
  EXPECT_EQ(GetProperty(x, w, "_NET_WM_PID")->values,
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(app.pid())}));
  // The decoy must be viewable before app.Windows() is read: only then does its absence from the
  // list show that the pid was checked.
  Window decoy = other.WaitForWindow();
  ASSERT_NE(decoy, static_cast<Window>(None)) << other.Describe();
  EXPECT_NE(decoy, w);
  EXPECT_EQ(app.Windows(), (std::vector<Window>{w}));

  // A program that does not exit in time is killed, group and all.
  const pid_t pid = app.pid();
  const auto t0 = std::chrono::steady_clock::now();
  // The helper waits in pause() for ever, so the 200 ms are sure to run out and WaitExit has to
  // kill it.
  EXPECT_EQ(app.WaitExit(Duration(200)).kind, ExitStatus::Kind::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  // Gone means reaped as well as killed, so WaitExit must have collected the process before it
  // returned.
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_FALSE(app.Running());
  // The server removes the window when it sees the connection close, which can be a little after
  // the process has ended.
  EXPECT_TRUE(WaitUntil([&] { return !WindowExists(x, w); }));
}

TEST_F(Desktop, ExitStatusAndOutputAreReported) {
  struct Case {
    std::string mode;
    ExitStatus::Kind kind;
    int code;
  } cases[] = {{"exit:0", ExitStatus::Kind::kExited, 0},
               {"exit:3", ExitStatus::Kind::kExited, 3},
               {"signal", ExitStatus::Kind::kSignaled, SIGUSR1}};
  for (const auto& c : cases) {
    App app = Launch(x, SelfPath(), {}, Helper(c.mode));
    // No window ever comes: the wait ends when the program does, not at the timeout.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(app.WaitForWindow(), static_cast<Window>(None));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3)) << c.mode;
    // The wait for a window has already noticed the end and reaped the program, so this must
    // return the status stored then and not wait for the pid again.
    const ExitStatus st = app.WaitExit();
    EXPECT_EQ(st.kind, c.kind) << c.mode << ": " << st;
    EXPECT_EQ(st.code, c.code) << c.mode << ": " << st;
    EXPECT_EQ(st.ok(), c.mode == "exit:0");
    // The signal mode dies before it prints anything, so just the exit cases have output to
    // compare.
    if (c.kind == ExitStatus::Kind::kExited) {
      EXPECT_EQ(app.Stdout(), "out:" + std::to_string(c.code) + "\n");
      EXPECT_EQ(app.Stderr(), "err:" + std::to_string(c.code) + "\n");
    }
  }
  // A path that cannot be executed is an exception from the launch itself, not a program with a
  // failing exit status.
  EXPECT_THROW(Launch(x, "/nonexistent/program"), std::runtime_error);
}

TEST_F(Desktop, ProgramsGetThisDisplayAndAPrivateHome) {
  // Put into the test's own environment to show that it is not passed on. The child's environment
  // is built during Launch, so it can be taken out right after, before other tests run.
  setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  App app = Launch(x, SelfPath(), {}, {{"DESK_HARNESS_HELPER", "env"}, {"DESK_EXTRA", "yes"}});
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(app.WaitExit().ok()) << app.Describe();
  const std::string out = app.Stdout();
  // The newline ends the value: without it a display :9 would match :99, and the HOME check would
  // also match inside the XDG_CONFIG_HOME line, whose value begins with the same path.
  EXPECT_NE(out.find("DISPLAY=" + x.display_name() + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("HOME=" + x.home().string() + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("XDG_CONFIG_HOME=" + (x.home() / ".config").string() + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("WAYLAND_DISPLAY=<unset>\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DESK_EXTRA=yes\n"), std::string::npos) << out;
}

TEST_F(Desktop, DisplayAcceptsOnlyHoldersOfTheCookie) {
  App with = Launch(x, SelfPath(), {}, Helper("connect"));
  EXPECT_TRUE(with.WaitExit().ok()) << with.Describe();
  // The extra environment replaces the session's XAUTHORITY with a file that holds no cookie.
  // Asking for exit code 1 tells a refused connection from a crash or a timeout.
  App without = Launch(x, SelfPath(), {}, {{"DESK_HARNESS_HELPER", "connect"}, {"XAUTHORITY", "/dev/null"}});
  EXPECT_TRUE(without.WaitExit().exited(1)) << without.Describe();
}

#ifdef DESK_HAVE_ZLIB
// PNG stores numbers with the high byte first: 00 00 01 2C is 256 + 44 = 300. The cast to uint8_t
// comes first because char may be signed and a byte such as 0xFF would spread into the higher
// bits. The caller must see to it that four bytes are there.
std::uint32_t Be32(const std::string& s, std::size_t at) {
  return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint8_t(s[at + 3]);
}
#endif

TEST_F(Desktop, SavedPngHoldsTheScreenshotPixels) {
#ifndef DESK_HAVE_ZLIB
  GTEST_SKIP() << "zlib not available to decode the PNG";
#else
  CreatePlainWindow(x, {0, 0, 30, 20}, kRed, "png");
  const Image shot = Screenshot(x, {0, 0, 300, 250});  // rows of 901 bytes: several deflate blocks
  const std::string path = (x.dir() / "shot.png").string();
  ASSERT_TRUE(shot.SavePng(path));
  std::ifstream f(path, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // Walk the chunks, checking each CRC with zlib's and gathering IDAT.
  std::string idat;
  std::uint32_t width = 0, height = 0;
  std::vector<std::string> types;
  // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, so 12 bytes besides the
  // body. The loop starts after the 8-byte signature and needs room for those 12 before it reads a
  // length.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t len = Be32(png, at);
    ASSERT_LE(at + 12 + len, png.size());
    const std::string type = png.substr(at + 4, 4);
    const std::string body = png.substr(at + 8, len);
    // The CRC covers the type and the body but not the length, so it starts 4 bytes into the chunk
    // and runs for len + 4.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), len + 4);
    EXPECT_EQ(crc, Be32(png, at + 8 + len)) << type;
    types.push_back(type);
    if (type == "IHDR") {
      width = Be32(body, 0);
      height = Be32(body, 4);
      // Eight bits per channel, colour type 2 (RGB), then zero for compression, filter method and
      // interlace. The length is given because a plain literal would end at the first zero byte.
      EXPECT_EQ(body.substr(8), std::string("\x08\x02\x00\x00\x00", 5));
    }
    if (type == "IDAT") idat += body;
    at += 12 + len;
  }
  // One chunk of each type in this order, so all the pixel data sits in a single IDAT.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_EQ(width, 300u);
  ASSERT_EQ(height, 250u);

  // Each row is a filter byte and three bytes per pixel: 1 + 300 * 3 = 901 bytes, and 225,250 for
  // the 250 rows.
  std::vector<unsigned char> raw(static_cast<std::size_t>(height) * (1 + width * 3));
  uLongf raw_len = raw.size();
  // raw_len goes in as the buffer's room and comes out as the bytes written. With room for exactly
  // the expected size a longer stream fails here, and a shorter one is caught by the next check.
  ASSERT_EQ(uncompress(raw.data(), &raw_len, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
  ASSERT_EQ(raw_len, raw.size());
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = &raw[y * (1 + width * 3)];
    // Filter 0 means the bytes are the colours themselves. Under another filter they would be
    // differences, and comparing them with pixels would mean nothing.
    ASSERT_EQ(row[0], 0) << "filter of row " << y;
    for (std::uint32_t px = 0; px < width; ++px) {
      const Rgb c{row[1 + px * 3], row[2 + px * 3], row[3 + px * 3]};
      ASSERT_EQ(c, shot.pixel(int(px), int(y))) << "at " << px << "," << y;
    }
  }
  // The red window starts at the screen's corner, so the first pixel has a known colour. This ties
  // the file to what was drawn, where the loop above compares it only with the screenshot.
  const unsigned char* first = &raw[1];
  EXPECT_EQ((Rgb{first[0], first[1], first[2]}), kRed);
#endif
}

// ---------------------------------------------------------------------------

TEST(Session, WithoutWindowManagerWindowsAreFoundInTheTree) {
  XSession x(640, 480, false);
  EXPECT_FALSE(x.has_window_manager());
  Window a = CreatePlainWindow(x, {10, 20, 100, 50}, kRed, "a");
  Window b = CreatePlainWindow(x, {30, 40, 100, 50}, kGreen, "b");
  EXPECT_EQ(RootGeometry(x, a), (Rect{10, 20, 100, 50}));
  EXPECT_EQ(StackingOrder(x), (std::vector<Window>{a, b}));
  // With no window manager in between, the server restacks the window itself, so the new order is
  // checked at once.
  Raise(x, a);
  EXPECT_EQ(StackingOrder(x), (std::vector<Window>{b, a}));

  App app = Launch(x, SelfPath(), {}, Helper("window:bare"));
  Window w = app.WaitForWindow();
  ASSERT_NE(w, static_cast<Window>(None)) << app.Describe();
  EXPECT_EQ(WmName(x, w), "bare");
  // Exactly the position and size the helper asks for.
  EXPECT_EQ(RootGeometry(x, w), (Rect{40, 40, 160, 90}));  // nobody moves or frames it
}

TEST(Session, TwoSessionsAtOnceAreSeparateDisplays) {
  XSession one(320, 240), two(320, 240);
  EXPECT_NE(one.display_name(), two.display_name());
  Window w = CreatePlainWindow(one, {10, 10, 50, 50}, kRed, "only on one");
  EXPECT_TRUE(Contains(ClientList(one), w));
  EXPECT_FALSE(Contains(ClientList(two), w));
  // The window is 50 by 50, so 2500 pixels on its own display and none on the other.
  EXPECT_EQ(Screenshot(one).Count(kRed), 2500);
  EXPECT_EQ(Screenshot(two).Count(kRed), 0);
}

class SessionTeardown : public ::testing::TestWithParam<WindowManager> {};

// xfwm4 also brings bus-activated services (its settings daemon, the
// accessibility bus), which must end with the session too.
TEST_P(SessionTeardown, LeavesNothingRunning) {
  // Declared outside the inner block because the session ends with that block, and everything
  // checked afterwards needs these values.
  pid_t xvfb = -1, wm = -1, bus = -1;
  std::string display, cookie_file;
  std::filesystem::path dir;
  {
    XSession x(320, 240, GetParam());
    xvfb = x.xvfb_pid();
    wm = x.wm_pid();
    bus = x.bus_pid();
    display = x.display_name();
    dir = x.dir();
    ASSERT_GT(xvfb, 0);
    ASSERT_GT(wm, 0);
    ASSERT_GT(bus, 0);
    // Shows that the pids are live now; otherwise finding them gone later would prove nothing.
    for (pid_t p : {xvfb, wm, bus}) ASSERT_FALSE(ProcessGone(p));
    // The display name begins with a colon, which substr(1) drops: for :5 the socket is X5.
    ASSERT_TRUE(std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1)));
    // Programs on the display get the session's own bus, inside its directory.
    EXPECT_EQ(x.bus_address().rfind("unix:path=" + (dir / "bus").string(), 0), 0u) << x.bus_address();
    // The cookie is read while the session lives, because it is needed again after the session and
    // its directory are gone.
    std::ifstream f(x.xauthority(), std::ios::binary);
    cookie_file.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    ASSERT_FALSE(cookie_file.empty());
    std::cout << "session start-up took " << x.startup_time().count() << " ms\n";
  }
  // Reaped, not merely dead: kill() on a zombie still succeeds. Nothing any of
  // them started (the bus's activated services among them) is left either.
  for (pid_t p : {xvfb, wm, bus}) {
    EXPECT_TRUE(ProcessGone(p)) << p;
    EXPECT_EQ(detail::LiveGroupMembers(p), std::vector<pid_t>{}) << p;
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
  // A parallel session may already hold the freed display number and its
  // socket path, so neither proves anything; this server's cookie does: no
  // server on that number takes it any more.
  const auto cookie_copy = std::filesystem::temp_directory_path() / ("teardown-cookie-" + std::to_string(getpid()));
  // The stream is a temporary, closed at the end of the statement, so the cookie is on disk before
  // Xlib looks for it.
  std::ofstream(cookie_copy, std::ios::binary) << cookie_file;
  setenv("XAUTHORITY", cookie_copy.c_str(), 1);
  Display* d = XOpenDisplay(display.c_str());
  std::filesystem::remove(cookie_copy);
  EXPECT_EQ(d, nullptr) << "the ended session's server still takes its cookie on " << display;
  if (d) XCloseDisplay(d);
}

// Runs the teardown test once for each window manager and puts the manager's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(EachWindowManager, SessionTeardown,
                         ::testing::Values(WindowManager::kOpenbox, WindowManager::kXfwm4),
                         [](const auto& info) { return std::string(WindowManagerName(info.param)); });

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Under mutter the input goes through its seat. A window that follows the
// pointer by the same step as the pointer's last makes a motion that leaves
// the pointer where it was on the window, which mutter 48 tells no X client
// of: every step of such a drag still reaches the window, the last included.
TEST(NestedSession, AWindowThatFollowsThePointerHearsEveryStepOfADrag) {
  if (!OnPath("mutter")) GTEST_SKIP() << "mutter is not installed";
  XSession x(800, 600, WindowManager::kMutter);
  App app = Launch(x, SelfPath(), {}, Helper("follow"));
  const Window w = app.WaitForWindow();
  ASSERT_NE(w, static_cast<Window>(None)) << app.Describe();
  // mutter passes a new window the pointer once it shows.
  ASSERT_TRUE(WaitUntil([&] { return ShownAsDrawn(x, w); }, kStartTimeout));
  const Rect start = *RootGeometry(x, w);
  const Point from{start.x + 40, start.y + 30};
  MovePointer(x, from);
  Press(x);
  std::ostringstream short_of;
  for (int i = 1; i <= 16; ++i) {
    MovePointer(x, from.x + 4 * i, from.y + 3 * i);
    const Point expected{start.x + 4 * i, start.y + 3 * i};
    auto at = [&] {
      const auto g = RootGeometry(x, w);
      return g ? Point{g->x, g->y} : Point{-1, -1};
    };
    if (!WaitUntil([&] { return at() == expected; })) short_of << " " << i << " at " << at();
  }
  Release(x);
  EXPECT_EQ(short_of.str(), "") << "the window stood short of the pointer after these steps";
}

// A window manager that cannot start fails the session: a test never runs
// on without the manager it asked for.
TEST(Session, AWindowManagerThatDoesNotComeUpFailsTheSession) {
  const struct {
    const char* script;
    const char* says;
  } cases[] = {{"#!/bin/sh\nexit 1\n", "xfwm4 exited during start-up"},
               {"#!/bin/sh\nexec sleep 60\n", "xfwm4 did not take over the screen"}};
  const auto bin = std::filesystem::temp_directory_path() / ("fake-wm-" + std::to_string(getpid()));
  std::filesystem::create_directories(bin);
  // Copied into a string, as the pointer from getenv() may not survive the setenv() below, and the
  // old value is put back at the end.
  const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  for (const auto& c : cases) {
    // Each round overwrites the script, and the temporary stream closes it before the session runs
    // it. The first script exits at once, the second stays alive without ever managing the screen,
    // so two different failures are covered.
    std::ofstream(bin / "xfwm4") << c.script;
    std::filesystem::permissions(bin / "xfwm4", std::filesystem::perms::owner_all);
    try {
      // The constructor itself must throw. ADD_FAILURE only records a failure, so the clean-up
      // after the loop still runs.
      XSession x(320, 240, WindowManager::kXfwm4);
      ADD_FAILURE() << "a session came up without its window manager";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  setenv("PATH", path.c_str(), 1);
  std::filesystem::remove_all(bin);
}

TEST(Session, AnUnknownWindowManagerNameIsRefused) {
  setenv("DESK_WINDOW_MANAGER", "twm", 1);
  // Passing true leaves the choice of manager to the environment variable. EXPECT_THROW lets the
  // test go on after a failure, so the variable is removed in either case.
  EXPECT_THROW(XSession(320, 240, true), std::invalid_argument);
  unsetenv("DESK_WINDOW_MANAGER");
}

TEST(Session, RemovesOnlyTheDirectoriesOfDeadProcesses) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const char* tmp = getenv("TMPDIR");
  const std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  const auto crashed = base / ("desk-session-" + std::to_string(dead) + "-harness-test");
  const auto alive = base / ("desk-session-" + std::to_string(getpid()) + "-harness-test");
  for (const auto& d : {crashed, alive}) {
    std::filesystem::create_directories(d / "home");
    std::ofstream(d / "app1.err") << "left over";
  }
  {
    XSession x(320, 240, false);
  }
  EXPECT_FALSE(std::filesystem::exists(crashed));
  EXPECT_TRUE(std::filesystem::exists(alive / "app1.err"));
  std::filesystem::remove_all(alive);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before GoogleTest is set up: a launched copy that ran the tests instead would
  // launch further copies of itself.
  if (const char* mode = getenv("DESK_HARNESS_HELPER")) return HelperMain(mode);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
