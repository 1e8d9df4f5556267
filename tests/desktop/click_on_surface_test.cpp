// A click on a guide's own surface that ends before anything moved is just a
// click: however quick it is, and however late the program sees it, the
// window is not left following the pointer.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guide_window.h"
// After the harness: Xlib's macros would break gtest's templates.
#include <X11/extensions/XTest.h>

namespace guides {
namespace {

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

struct Guide {
  const char* name;
  const char* binary;
  std::vector<Point> surface;  // points of the window's own surface: strips, marks, labels
  Point nudge;                 // a nudge button, and the way it moves the window
  Point step;
  std::optional<Point> warp;  // where that nudge puts the pointer back, on guides that do
};

const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, {{20, 190}, {5, 40}}, {27, 72}, {1, 0}, Point{25, 71}},
    {"colguide", COLGUIDE_BINARY, {{5, 500}, {205, 515}}, {35, 495}, {1, 0}, Point{33, 494}},
    {"lineguide", LINEGUIDE_BINARY, {{20, 60}, {3, 52}}, {13, 39}, {0, 1}, Point{11, 38}},
    {"centregrid", CENTREGRID_BINARY, {{100, 510}, {363, 100}, {364, 19}}, {321, 511}, {1, 0}, std::nullopt},
};

// How the click reaches the program.
enum class ClickKind {
  kTap,        // press and release with nothing between them
  kWhileBusy,  // an ordinary 80 ms click while the program is stopped for 300 ms
};

struct Case {
  const Guide* guide;
  ClickKind kind;
  bool window_manager;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.guide->name) + (info.param.kind == ClickKind::kTap ? "_Tap" : "_WhileBusy") +
         (info.param.window_manager ? "" : "_NoWindowManager");
}
void PrintTo(const Case& c, std::ostream* os) { *os << Name({c, 0}); }

class ClickOnSurface : public ::testing::TestWithParam<Case> {
 protected:
  void ClickAt(Point at) {
    if (GetParam().kind == ClickKind::kTap) {
      desk::QuickClick(g.x(), at);
      return;
    }
    desk::MovePointer(g.x(), at);
    g.app().Signal(SIGSTOP);
    desk::Press(g.x());
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    desk::Release(g.x());
    std::this_thread::sleep_for(std::chrono::milliseconds(220));
    g.app().Signal(SIGCONT);
  }

  const Guide& guide = *GetParam().guide;
  GuideWindow g{guide.binary, GetParam().window_manager};
};

// After the click the pointer wanders to a nudge button: a window stuck to
// the pointer would come along. Then the nudge moves it by one pixel exactly
// (a window manager still moving the window would take that click instead).
TEST_P(ClickOnSurface, LeavesTheWindowWhereItIsAndTheNextClickReachesTheWindow) {
  for (const Point at : guide.surface) {
    const Point start = g.Origin();
    ClickAt(g.At(at));
    const Point nudge = g.At(guide.nudge);
    for (int i = 1; i <= 8; ++i)
      desk::MovePointer(g.x(), g.At(at).x + (nudge.x - g.At(at).x) * i / 8,
                        g.At(at).y + (nudge.y - g.At(at).y) * i / 8);
    desk::SyncWithWindowManager(g.x());
    EXPECT_EQ(g.Origin(), start) << "clicked at " << at << ": the window followed the pointer";
    desk::Click(g.x(), nudge);
    const Point after{start.x + guide.step.x, start.y + guide.step.y};
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == after; }))
        << "clicked at " << at << ": the window stands at " << g.Origin() << ", not " << after;
    // Under mutter its moves take no X grab, and this says nothing; the nudge
    // above, which a move still running would have taken, says it there.
    EXPECT_TRUE(desk::PointerFree(g.x())) << "clicked at " << at << ": something still holds the pointer";
    // The nudge's pointer warp lands before the next click, not in the middle of it.
    if (guide.warp && g.WarpsMoveThePointer()) {
      EXPECT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == *guide.warp; })) << g.PointerInWindow();
    }
  }
}

// A whole drag that goes by while the program is stopped: when the program
// catches up, the window goes where the drag ended, as if it had followed.
TEST_P(ClickOnSurface, ADragThatWentByWhileTheProgramWasBusyEndsWhereTheDragEnded) {
  if (GetParam().kind != ClickKind::kWhileBusy) GTEST_SKIP() << "one drag per guide and desktop is enough";
  const Point start = g.Origin();
  const Point at = g.At(guide.surface.front());
  desk::MovePointer(g.x(), at);
  g.app().Signal(SIGSTOP);
  desk::Press(g.x());
  for (int i = 1; i <= 6; ++i) desk::MovePointer(g.x(), at.x + 5 * i, at.y + 3 * i);
  desk::Release(g.x());
  g.app().Signal(SIGCONT);
  const Point ended{start.x + 30, start.y + 18};
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == ended; })) << "the window stands at " << g.Origin();
}

// Asks for moves from the window manager (_NET_WM_MOVERESIZE, to start one)
// about one window, counted as the root passes them on to any client that
// listens for its children's changes.
class MoveRequests {
 public:
  MoveRequests(desk::XSession& x, Window window) : dpy_(x.OpenConnection()), window_(window) {
    if (dpy_ == nullptr) return;
    type_ = XInternAtom(dpy_, "_NET_WM_MOVERESIZE", False);
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  ~MoveRequests() {
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
  }
  MoveRequests(const MoveRequests&) = delete;
  MoveRequests& operator=(const MoveRequests&) = delete;

  bool listening() const { return dpy_ != nullptr; }
  // Moves started since the last call.
  int TakeStarts() {
    XSync(dpy_, False);
    int starts = 0;
    XEvent e;
    while (XCheckTypedEvent(dpy_, ClientMessage, &e))
      if (e.xclient.message_type == type_ && e.xclient.window == window_ && e.xclient.data.l[2] == kMove) ++starts;
    return starts;
  }

 private:
  static constexpr long kMove = 8;
  Display* dpy_;
  Window window_;
  Atom type_ = None;
};

// Whether the programs' display has the left button down.
bool ProgramsHoldTheButton(desk::XSession& x) {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(x.dpy(), x.root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return (mask & Button1Mask) != 0;
}

// The toolkit's drag distance where no desktop setting changes it.
constexpr int kDragDistance = 10;

struct DragCase {
  const Guide* guide;
  bool window_manager;
};

std::string DragName(const ::testing::TestParamInfo<DragCase>& info) {
  return std::string(info.param.guide->name) + (info.param.window_manager ? "" : "_NoWindowManager");
}
void PrintTo(const DragCase& c, std::ostream* os) { *os << DragName({c, 0}); }

class DragOnSurface : public ::testing::TestWithParam<DragCase> {
 protected:
  // Moves the pointer from `from` to the nudge button with no button down,
  // and says whether the window stayed at `expected` meanwhile.
  ::testing::AssertionResult StaysWhenThePointerWanders(Point from, Point expected) {
    const Point nudge = g.At(guide.nudge);
    for (int i = 1; i <= 8; ++i)
      desk::MovePointer(g.x(), from.x + (nudge.x - from.x) * i / 8, from.y + (nudge.y - from.y) * i / 8);
    desk::SyncWithWindowManager(g.x());
    if (g.Origin() != expected)
      return ::testing::AssertionFailure()
             << "the window followed the pointer to " << g.Origin() << " from " << expected;
    if (!desk::PointerFree(g.x())) return ::testing::AssertionFailure() << "something still holds the pointer";
    return ::testing::AssertionSuccess();
  }
  // The next click on a nudge button moves the window one pixel from `from`.
  ::testing::AssertionResult TheNextClickNudges(Point from) {
    desk::Click(g.x(), g.At(guide.nudge));
    const Point after{from.x + guide.step.x, from.y + guide.step.y};
    if (g.WaitFor([&] { return g.Origin() == after; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the nudge left the window at " << g.Origin() << ", not " << after;
  }
  // The window stands where a drag ended, its last motion `last_step` long,
  // once the release has reached the program and the window has stood still
  // a while; `stands` says where. Under mutter also that step further on:
  // while a window moves itself, mutter can tell XWayland of a motion against
  // the window's place one move old, and the release then comes a step past
  // the pointer the user sees; where the harness retold a left-out motion,
  // that step is the retell's pixel (docs/developers.md). A window left
  // following the pointer goes on with the wander after it, which the caller
  // checks.
  ::testing::AssertionResult EndsWhereTheDragEnded(Point ended, Point last_step, Point& stands) {
    const bool mutter = g.x().window_manager() == desk::WindowManager::kMutter;
    if (mutter) {
      desk::WaitUntil([&] { return !ProgramsHoldTheButton(g.x()); });
      Point last = g.Origin();
      auto since = std::chrono::steady_clock::now();
      desk::WaitUntil([&] {
        if (g.Origin() != last) last = g.Origin(), since = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(150);
      });
    }
    const Point retell_step{(last_step.x > 0) - (last_step.x < 0), (last_step.y > 0) - (last_step.y < 0)};
    if (g.WaitFor([&] {
          stands = g.Origin();
          return stands == ended || (mutter && (stands == ended + last_step || stands == ended + retell_step));
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window stands at " << g.Origin() << ", not " << ended;
  }
  // Where the window can stand: mutter keeps a window's top edge on the
  // screen, and the centre grid opens 10 pixels below it.
  Point OnScreen(Point p) {
    if (g.x().window_manager() == desk::WindowManager::kMutter) p.y = std::max(p.y, 0);
    return p;
  }
  // Straight to the display the user presses, with no wait for the window
  // manager: under mutter that is the host, whose input is mutter's seat.
  void Press() {
    XTestFakeButtonEvent(g.x().host_dpy(), Button1, True, CurrentTime);
    XFlush(g.x().host_dpy());
  }
  void Release() {
    XTestFakeButtonEvent(g.x().host_dpy(), Button1, False, CurrentTime);
    XFlush(g.x().host_dpy());
  }

  const Guide& guide = *GetParam().guide;
  GuideWindow g{guide.binary, GetParam().window_manager};
  MoveRequests moves{g.x(), g.window()};
};

// A press held from 0 to 20 ms with the pointer still, on each kind of the
// window's surface in turn: no move is ever asked for, the window stays when
// the pointer then moves with no button, and the next click nudges.
// DESK_TAP_TRIES presses each hold that many times (once by default).
TEST_P(DragOnSurface, AStillPressOfAnyLengthNeverMovesTheWindow) {
  ASSERT_TRUE(moves.listening());
  const char* tries_asked = std::getenv("DESK_TAP_TRIES");
  const int tries = tries_asked != nullptr ? std::max(1, std::atoi(tries_asked)) : 1;
  std::ostringstream followed, held, unnudged;
  for (int n = 0; n < 41 * tries; ++n) {
    const int half_ms = n % 41;
    const Point at = guide.surface[n % guide.surface.size()];
    const Point start = g.Origin();
    desk::MovePointer(g.x(), g.At(at));
    Press();
    if (half_ms > 0) std::this_thread::sleep_for(std::chrono::microseconds(500 * half_ms));
    Release();
    desk::SyncWithWindowManager(g.x());
    const std::string hold = " " + std::to_string(half_ms / 2) + (half_ms % 2 ? ".5" : "") + " ms";
    if (!StaysWhenThePointerWanders(g.At(at), start)) followed << hold;
    if (moves.TakeStarts() != 0) held << hold;
    const Point before = g.Origin();
    if (!TheNextClickNudges(before)) unnudged << hold;
  }
  EXPECT_EQ(followed.str(), "") << "after these holds the window moved or the pointer stayed held";
  EXPECT_EQ(held.str(), "") << "after these holds a move was asked of the window manager";
  EXPECT_EQ(unnudged.str(), "") << "after these holds the next click did not nudge";
}

// The pointer goes just the drag distance and the button comes up at once, or
// a few milliseconds later: the window ends where the drag ended and stays
// there after.
TEST_P(DragOnSurface, AFlickJustPastTheDragDistanceEndsWhereTheDragEnded) {
  const Point step{6, kDragDistance - 6};
  for (const int release_after_ms : {0, 1, 2, 5, 20}) {
    SCOPED_TRACE(::testing::Message() << "released " << release_after_ms << " ms after the move");
    const Point at = g.At(guide.surface.front());
    const Point start = g.Origin();
    desk::MovePointer(g.x(), at);
    desk::Press(g.x());
    desk::MovePointer(g.x(), at + step);
    if (release_after_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(release_after_ms));
    Release();
    desk::SyncWithWindowManager(g.x());
    Point ended = start + step;
    EXPECT_TRUE(EndsWhereTheDragEnded(start + step, step, ended));
    EXPECT_TRUE(StaysWhenThePointerWanders(at + step, ended));
    EXPECT_TRUE(TheNextClickNudges(ended));
  }
}

// A drag held on past the moment a window manager's move would have been
// asked for, and released right after a motion: the window ends where the
// drag ended and stays there after, and the next click nudges. A manager's
// move asked for then outlived such a release (docs/developers.md).
TEST_P(DragOnSurface, AReleaseRightAfterAMotionOfALongDragEndsWhereTheDragEnded) {
  for (const int release_after_ms : {0, 1, 2, 5}) {
    SCOPED_TRACE(::testing::Message() << "released " << release_after_ms << " ms after the last motion");
    const Point at = g.At(guide.surface.front());
    const Point start = g.Origin();
    desk::MovePointer(g.x(), at);
    desk::Press(g.x());
    desk::MovePointer(g.x(), at + Point{8, 6});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    desk::MovePointer(g.x(), at + Point{12, 9});
    if (release_after_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(release_after_ms));
    Release();
    desk::SyncWithWindowManager(g.x());
    Point ended = start + Point{12, 9};
    EXPECT_TRUE(EndsWhereTheDragEnded(start + Point{12, 9}, Point{4, 3}, ended));
    EXPECT_TRUE(StaysWhenThePointerWanders(at + Point{12, 9}, ended));
    EXPECT_TRUE(TheNextClickNudges(ended));
  }
}

// Short of the drag distance the window waits; the drag then follows the
// pointer from where it was pressed, by the window itself all along where
// the window system carries out its moves: no manager's move is asked for.
TEST_P(DragOnSurface, ADragStartsAtTheDragDistanceAndFollowsFromThePress) {
  ASSERT_TRUE(moves.listening());
  const Point at = g.At(guide.surface.front());
  const Point start = g.Origin();
  desk::MovePointer(g.x(), at);
  desk::Press(g.x());
  desk::MovePointer(g.x(), at + Point{3, 2});
  desk::MovePointer(g.x(), at + Point{5, 4});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  desk::SyncWithWindowManager(g.x());
  EXPECT_EQ(g.Origin(), start) << "the window moved before the pointer went the drag distance";
  EXPECT_EQ(moves.TakeStarts(), 0) << "a move was asked for before the pointer went the drag distance";
  for (int i = 1; i <= 10; ++i) desk::MovePointer(g.x(), at + Point{5 + 4 * i, 4 - 3 * i});
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == OnScreen(start + Point{45, -26}); }))
      << "while held, the window stands at " << g.Origin();
  // Held on: the window still follows by itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 1; i <= 10; ++i) {
    desk::MovePointer(g.x(), at + Point{45 - 2 * i, -26 + 5 * i});
    if (i == 1) desk::SyncWithWindowManager(g.x());
  }
  desk::SyncWithWindowManager(g.x());
  desk::MovePointer(g.x(), at + Point{25, 24});
  const Point held_at = start + Point{25, 24};
  EXPECT_TRUE(g.WaitFor([&] {
    return g.Origin() == held_at || (g.x().nested() && g.Origin() == held_at + Point{-2, 5});
  })) << "while held, the window stands at "
      << g.Origin();
  desk::Release(g.x());
  Point ended = held_at;
  EXPECT_TRUE(EndsWhereTheDragEnded(held_at, Point{-2, 5}, ended)) << "released";
  EXPECT_EQ(moves.TakeStarts(), 0) << "a manager that carries out the window's moves was asked to move it";
  EXPECT_TRUE(StaysWhenThePointerWanders(at + Point{25, 24}, ended));
  EXPECT_TRUE(TheNextClickNudges(ended));
}

// Every core busy: the program, the window manager and the server all answer
// late. A drag still takes the window where it ended, and nothing holds on.
TEST_P(DragOnSurface, ADragUnderLoadEndsWhereTheDragEnded) {
  Point ended;
  Point at;
  {
    BusyNeighbours busy;
    const Point start = g.Origin();
    at = g.At(guide.surface.front());
    desk::Drag(g.x(), at, at + Point{37, -21}, 12);
    // Its last of 12 steps.
    const Point last_step = Point{37, -21} + Point{-37 * 11 / 12, 21 * 11 / 12};
    EXPECT_TRUE(EndsWhereTheDragEnded(OnScreen(start + Point{37, -21}), last_step, ended));
    EXPECT_TRUE(StaysWhenThePointerWanders(at + Point{37, -21}, ended));
  }
  EXPECT_TRUE(TheNextClickNudges(ended));
}

// The window follows a drag itself, and has followed long enough to hand it
// to the window manager at its next motion; that motion and the release come
// while the program is stopped. When it goes on, the motion comes with the
// button down, but the button is up by then: no move is asked of the window
// manager, and the release takes the window to where the drag ended.
TEST_P(DragOnSurface, AReleaseBeforeTheMoveStartsAsksNoMove) {
  ASSERT_TRUE(moves.listening());
  const Point at = g.At(guide.surface.front());
  const Point start = g.Origin();
  desk::MovePointer(g.x(), at);
  desk::Press(g.x());
  desk::MovePointer(g.x(), at + Point{8, 6});
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == start + Point{8, 6}; })) << "the window stands at " << g.Origin();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  g.app().Signal(SIGSTOP);
  for (int i = 1; i <= 6; ++i) desk::MovePointer(g.x(), at.x + 8 + 5 * i, at.y + 6 + 3 * i);
  desk::Release(g.x());
  g.app().Signal(SIGCONT);
  Point ended = start + Point{38, 24};
  EXPECT_TRUE(EndsWhereTheDragEnded(start + Point{38, 24}, Point{5, 3}, ended));
  EXPECT_TRUE(StaysWhenThePointerWanders(at + Point{38, 24}, ended));
  EXPECT_EQ(moves.TakeStarts(), 0) << "a move was asked for with the button up";
  EXPECT_TRUE(TheNextClickNudges(ended));
}

// A window manager that answers the window's moves late (stopped for 400 ms,
// as a busy machine can hold one up) is not handed the drag: the window goes
// on following by itself, and ends where the drag ended.
TEST_P(DragOnSurface, AManagerThatAnswersLateIsNotHandedTheDrag) {
  if (!GetParam().window_manager) GTEST_SKIP() << "no window manager to hold up";
  if (g.x().nested()) GTEST_SKIP() << "mutter is the seat too: stopped, it passes on no input";
  ASSERT_TRUE(moves.listening());
  const Point at = g.At(guide.surface.front());
  const Point start = g.Origin();
  desk::MovePointer(g.x(), at);
  desk::Press(g.x());
  kill(g.x().wm_pid(), SIGSTOP);
  for (int i = 1; i <= 8; ++i) {
    desk::MovePointer(g.x(), at + Point{4 * i, 3 * i});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(g.x().wm_pid(), SIGCONT);
  desk::MovePointer(g.x(), at + Point{36, 27});
  desk::Release(g.x());
  const Point ended = start + Point{36, 27};
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == ended; })) << "the window stands at " << g.Origin();
  EXPECT_EQ(moves.TakeStarts(), 0) << "a manager that carries out the window's moves was asked to move it";
  EXPECT_TRUE(StaysWhenThePointerWanders(at + Point{36, 27}, ended));
  EXPECT_TRUE(TheNextClickNudges(ended));
}

std::vector<DragCase> DragCases() {
  std::vector<DragCase> cases;
  for (const Guide& guide : kGuides)
    for (bool wm : {true, false}) cases.push_back({&guide, wm});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Guides, DragOnSurface, ::testing::ValuesIn(DragCases()), DragName);

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Guide& guide : kGuides)
    for (ClickKind kind : {ClickKind::kTap, ClickKind::kWhileBusy})
      for (bool wm : {true, false}) cases.push_back({&guide, kind, wm});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Guides, ClickOnSurface, ::testing::ValuesIn(AllCases()), Name);

}  // namespace
}  // namespace guides
