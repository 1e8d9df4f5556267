#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "guide_window.h"

namespace guides {
namespace {

// A nudge button: where it lies on the window and the way it moves the window.
struct NudgeButton {
  const char* name;
  Rect at;
  Point step;
  // Where the test clicks, away from where a nudge puts the pointer back (6, 6).
  Point click() const { return {at.x + 8, at.y + 7}; }
};

// The nudge buttons of each guide that has them, in pairs of opposite ways.
struct GuideNudges {
  const char* name;
  const char* binary;
  bool puts_pointer_back;
  std::vector<std::pair<NudgeButton, NudgeButton>> pairs;
};

constexpr Point kRight{1, 0}, kLeft{-1, 0}, kDown{0, 1}, kUp{0, -1};

const GuideNudges kGuides[] = {
    {"rowguide",
     ROWGUIDE_BINARY,
     true,  // toolbar at 15, 45
     {{{"right", {19, 65, 15, 13}, kRight}, {"left", {19, 49, 15, 12}, kLeft}},
      {{"down", {19, 96, 15, 13}, kDown}, {"up", {19, 81, 15, 13}, kUp}}}},
    {"colguide",
     COLGUIDE_BINARY,
     true,  // toolbar at 12, 485
     {{{"right", {27, 488, 15, 13}, kRight}, {"left", {14, 488, 13, 12}, kLeft}},
      {{"down", {61, 488, 15, 13}, kDown}, {"up", {44, 488, 15, 13}, kUp}}}},
    {"lineguide", LINEGUIDE_BINARY, true, {{{"down", {5, 32, 15, 13}, kDown}, {"up", {5, 17, 15, 13}, kUp}}}},
    {"centregrid",
     CENTREGRID_BINARY,
     false,  // toolbar at 298, 502
     {{{"right", {313, 504, 15, 13}, kRight}, {"left", {300, 504, 13, 13}, kLeft}},
      {{"down", {347, 504, 15, 13}, kDown}, {"up", {330, 504, 15, 13}, kUp}}}},
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator*(int n, Point p) { return {n * p.x, n * p.y}; }

class RapidNudges : public ::testing::TestWithParam<const GuideNudges*> {
 protected:
  // Clicks on the button where the window really is now, without waiting for
  // the program to answer the click before.
  void Click(const NudgeButton& b) { g.Click(b.click().x, b.click().y); }

  // The window has come to `origin` and the program has put the pointer back
  // on `b` (where the guide does so): every click so far has been answered, and
  // no pointer warp is still on its way to spoil a click on another button.
  // Where a warp does not move the pointer the user sees (mutter), each warp
  // went out before its move: the window's place says they are all done.
  ::testing::AssertionResult Settled(Point origin, const NudgeButton& b) {
    const Point pointer{b.at.x + 6, b.at.y + 6};
    if (!g.WaitFor([&] { return g.Origin() == origin; }))
      return ::testing::AssertionFailure() << "at " << g.Origin() << ", not " << origin;
    if (guide.puts_pointer_back && g.WarpsMoveThePointer() &&
        !g.WaitFor([&] { return g.PointerInWindow() == pointer; }))
      return ::testing::AssertionFailure() << "the pointer at " << g.PointerInWindow() << ", not " << pointer;
    return ::testing::AssertionSuccess();
  }

  // Asks the window manager to move the window, as a pager or a script would.
  void ManagerMoves(Point to) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = g.window();
    e.xclient.message_type = g.x().atom("_NET_MOVERESIZE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = (1 << 8) | (1 << 9) | (2 << 12);  // x and y, from a pager
    e.xclient.data.l[1] = to.x;
    e.xclient.data.l[2] = to.y;
    XSendEvent(g.x().dpy(), g.x().root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(g.x().dpy(), False);
  }

  const GuideNudges& guide = *GetParam();
  GuideWindow g{guide.binary};
};

// Bursts of clicks on one button with busy neighbours, none waiting for the
// window to move: after each burst the window stands exactly as many pixels away as there were
// clicks. The pointer stays on the one button during a burst (each nudge puts
// it back there, as it would for a person clicking fast), and a burst stays
// short enough that it never falls off the button while the program is a few
// moves ahead of the window.
TEST_P(RapidNudges, EveryNudgeOfAFastBurstCounts) {
  constexpr int kBursts = 8, kClicks = 5;
  for (const auto& [forth, back] : guide.pairs) {
    const Point start = g.Origin();
    Point expected = start;
    for (const NudgeButton& b : {forth, back}) {
      for (int burst = 1; burst <= kBursts; ++burst) {
        {
          const BusyNeighbours load;
          for (int i = 0; i < kClicks; ++i) Click(b);
        }
        expected = expected + kClicks * b.step;
        ASSERT_TRUE(Settled(expected, b))
            << guide.name << ": burst " << burst << " of " << kClicks << " clicks on " << b.name;
      }
    }
    EXPECT_EQ(expected, start);
  }
}

// A move the window manager makes itself, between bursts, is where the next
// nudge starts from.
TEST_P(RapidNudges, AMoveByTheManagerIsWhereTheNextNudgesStart) {
  const auto& [forth, back] = guide.pairs.front();
  const Point start = g.Origin();
  for (int i = 0; i < 5; ++i) Click(forth);
  ASSERT_TRUE(Settled(start + 5 * forth.step, forth));

  const Point away = start + Point{-17, 23};
  ManagerMoves(away);
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == away; })) << "the manager left it at " << g.Origin();
  for (int i = 0; i < 5; ++i) Click(back);
  EXPECT_TRUE(Settled(away + 5 * back.step, back)) << "five " << back.name << " nudges from " << away;
}

// A hundred clicks two milliseconds apart, faster than the window manager
// answers: the window ends a hundred pixels away, every one counted.
TEST_P(RapidNudges, AHundredClicksTwoMillisecondsApartMoveTheWindowAHundredPixels) {
  if (!guide.puts_pointer_back)
    GTEST_SKIP() << guide.name << "'s nudges leave the pointer where it is: it falls off the button";
  if (!g.WarpsMoveThePointer())
    GTEST_SKIP() << "the pointer mutter draws stays where it is, which no X client can change: the button slides "
                    "from under it";
  const NudgeButton& b = guide.pairs.front().first;
  const Point start = g.Origin();
  desk::MovePointer(g.x(), g.At(b.click()));
  for (int i = 0; i < 100; ++i) {
    desk::Press(g.x());
    desk::Release(g.x());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(Settled(start + 100 * b.step, b)) << guide.name << ": a hundred clicks on " << b.name;
}

// The test as the window manager, where no other runs: it hears each move the
// guide asks for, and carries it out and tells its word (a synthetic
// ConfigureNotify) when the script says.
class ScriptedManager {
 public:
  ScriptedManager(desk::XSession& x, Window window) : d_(x.OpenConnection()), window_(window) {
    XSelectInput(d_, DefaultRootWindow(d_), SubstructureRedirectMask);
    XSync(d_, False);
  }
  ~ScriptedManager() { XCloseDisplay(d_); }
  ScriptedManager(const ScriptedManager&) = delete;
  ScriptedManager& operator=(const ScriptedManager&) = delete;

  // The next place the guide asks for, other than where the window is.
  std::optional<Point> NextMoveAsked(Point now) {
    const auto until = std::chrono::steady_clock::now() + desk::kDefaultTimeout;
    while (std::chrono::steady_clock::now() < until) {
      if (XPending(d_) == 0) {
        pollfd fd{ConnectionNumber(d_), POLLIN, 0};
        poll(&fd, 1, 50);
        continue;
      }
      XEvent e{};
      XNextEvent(d_, &e);
      if (e.type != ConfigureRequest || e.xconfigurerequest.window != window_) continue;
      if ((e.xconfigurerequest.value_mask & (CWX | CWY)) != (CWX | CWY)) continue;
      const Point asked{e.xconfigurerequest.x, e.xconfigurerequest.y};
      if (asked != now) return asked;
    }
    return std::nullopt;
  }
  void CarryOut(Point to) {
    XMoveWindow(d_, window_, to.x, to.y);
    XSync(d_, False);
  }
  void Word(Point at, Rect geometry) {
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = e.xconfigure.window = window_;
    e.xconfigure.x = at.x;
    e.xconfigure.y = at.y;
    e.xconfigure.width = geometry.width;
    e.xconfigure.height = geometry.height;
    e.xconfigure.above = None;
    XSendEvent(d_, window_, False, StructureNotifyMask, &e);
    XSync(d_, False);
  }

 private:
  Display* d_;
  Window window_;
};

// How a manager answers the first of two moves asked, and what the guide must
// make of its word at the first place once the second is asked.
struct WordOrder {
  const char* name;
  bool second_asked_before_report;  // the second move is asked before the first is carried out
  bool word_with_move;              // the word on the first move goes right behind the move, as mutter sends it
  bool word_after_report;           // or once the guide has the move's report
  bool second_carried_out;          // the second move is carried out before the word on the first
  int steps_kept;                   // how far beyond the first place the next nudge after the word starts
};

const WordOrder kWordOrders[] = {
    // A busy mutter: the first move is carried out, and its word comes, once
    // the second was asked. The second move stands, to be carried out.
    {"a late word on a move carried out after the next was asked", true, false, false, false, 2},
    // Both are carried out before the word on the first comes: it is old news.
    {"a word on a move after the next one's report", true, false, false, true, 2},
    // A word on the first move, then one at that place again once the second
    // is asked: the second was refused, and the next nudge starts from the first.
    {"a word right behind its move, then a refusal", false, true, false, false, 1},
    {"a word after the move's report, then a refusal", false, false, true, false, 1},
};

// Moves asked for and answered one by one, with no other window manager:
// the manager's word on a move it made, heard after newer moves were asked, is
// no refusal of them, and a word at the old place after a word on that move is.
TEST_P(RapidNudges, AManagersWordOnAMoveItMadeIsNoRefusalOfTheMovesAfterIt) {
  if (desk::DefaultWindowManager() != desk::WindowManager::kOpenbox)
    GTEST_SKIP() << "no window manager runs: once for every desktop is enough";
  const NudgeButton& b = guide.pairs.front().first;
  for (const WordOrder& order : kWordOrders) {
    SCOPED_TRACE(order.name);
    GuideWindow w{guide.binary, false};
    ScriptedManager manager(w.x(), w.window());
    auto click = [&] { w.Click(b.click().x, b.click().y); };
    const Point start = w.Origin();
    const Point first = start + b.step, second = start + 2 * b.step;

    click();
    ASSERT_EQ(manager.NextMoveAsked(start), first);
    if (order.second_asked_before_report) {
      click();
      ASSERT_EQ(manager.NextMoveAsked(start), second);
    }
    manager.CarryOut(first);
    if (order.word_with_move) manager.Word(first, w.Geometry());
    if (order.second_carried_out) manager.CarryOut(second);
    const Point reached = order.second_carried_out ? second : first;
    ASSERT_TRUE(w.WaitFor([&] { return w.Origin() == reached; })) << w.Origin();
    if (order.word_after_report) manager.Word(first, w.Geometry());
    if (!order.second_asked_before_report) {
      click();
      ASSERT_EQ(manager.NextMoveAsked(first), second);
    }
    manager.Word(first, w.Geometry());
    click();
    EXPECT_EQ(manager.NextMoveAsked(reached), first + order.steps_kept * b.step)
        << "the nudge after the word, on " << guide.name;
  }
}

std::string Name(const ::testing::TestParamInfo<const GuideNudges*>& info) { return info.param->name; }
void PrintTo(const GuideNudges* g, std::ostream* os) { *os << g->name; }

INSTANTIATE_TEST_SUITE_P(Guides, RapidNudges, ::testing::Values(&kGuides[0], &kGuides[1], &kGuides[2], &kGuides[3]),
                         Name);

}  // namespace
}  // namespace guides
