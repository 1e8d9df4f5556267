#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "extent_guide.h"

namespace guides {
namespace {

constexpr int kSweep = 120;  // steps each way: past the point where the window's buffer must grow

// Where the rules put the lines at extent P in N parts (any other N leaves the
// dividers where they were): the near edge line, the far edge line at P - 1,
// and the dividers, in 2 one short of the half, in 3 to 9 at k times P div N.
Lines LinesAt(int p, int n) {
  Lines at{0, p - 1};
  if (n == 2) at.push_back(p / 2 - 1);
  if (n >= 3 && n <= 9)
    for (int k = 1; k < n; ++k) at.push_back(k * (p / n));
  std::sort(at.begin(), at.end());
  return at;
}

// The whole of a line standing at `at`: the row guide's run from the strip to
// past the window's edge, the column guide's from row 2, 478 long.
Rect LineAt(const ExtentGuidePlaces& places, int at) {
  return places.upright_lines ? Rect{at, 2, 1, 478} : Rect{places.strip.width, at, 478, 1};
}

// One frame of the sweep as the rules give it: the window's extent, the
// strip at P, the lines, and the controls lying over the strip. The controls
// that never change with P must show what they showed at the start; the
// label and the scroll bar change with P, and are held to what they showed at
// the same P on the way up.
class Frame {
 public:
  Frame(const ExtentGuideScreen& s, const desk::Image& start) : s_(s), start_(start), controls_(start) {
    // A line's own picture along its length (the caption's middle column, where
    // it has one), read from the far edge line at the start.
    const Rect far = LineAt(s.places, s.places.at_start.back());
    for (int i = 0; i < 478; ++i) {
      const Point at = s.places.upright_lines ? Point{far.x, far.y + i} : Point{far.x + i, far.y};
      along_.push_back(at.x < start.width() && at.y < start.height() ? start.pixel(at.x, at.y) : kBlue);
    }
  }

  // The controls that never change with P are held from here on to what they
  // show in `shot`; but for the drop-down, which shows what was chosen, they
  // must show what they showed at the start.
  std::string HoldControlsTo(const desk::Image& shot) {
    const Rect drop_down = DropDown();
    long wrong = 0;
    for (const Rect& control : s_.places.over_strip)
      for (int y = control.y; y < control.y + control.height; ++y)
        for (int x = control.x; x < control.x + control.width; ++x)
          wrong += !ChangesWithP(x, y) && !drop_down.Contains(x, y) && shot.pixel(x, y) != start_.pixel(x, y);
    controls_ = shot;
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels of the controls changed";
  }

  int window_extent = 0;
  int p = 0;
  Lines lines;
  bool parked_on_near_edge = true;  // dividers lie on the near edge line

  // Where the shape, or a pixel inside it, differs from the rules; empty when
  // the whole frame is as they say.
  std::string Faults(const desk::Image& shot, const desk::ShapeMask& shape, const desk::Image* same_p) const {
    std::ostringstream faults;
    const int w = s_.places.upright_lines ? window_extent : s_.places.place.width;
    const int h = s_.places.upright_lines ? s_.places.place.height : window_extent;
    if (shot.width() != w || shot.height() != h) {
      faults << "window " << shot.width() << " x " << shot.height() << ", not " << w << " x " << h;
      return faults.str();
    }
    long wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Pixel expected = Expected(x, y, same_p);
        if (shape.Contains(x, y) != expected.in_shape) {
          if (++wrong <= 3) faults << " shape " << (expected.in_shape ? "lacks " : "has ") << x << "," << y << ";";
        } else if (expected.colour && shot.pixel(x, y) != *expected.colour) {
          if (++wrong <= 3)
            faults << " " << x << "," << y << ": " << shot.pixel(x, y) << " not " << *expected.colour << ";";
        }
      }
    if (wrong == 0) return "";
    return std::to_string(wrong) + " wrong:" + faults.str();
  }

  // The label's and the scroll bar's pixels: what changes with P.
  bool ChangesWithP(int x, int y) const {
    const Rect label{s_.places.label.x, s_.places.label.y, s_.places.label.width + 1, s_.places.label.height};
    return label.Contains(x, y) || s_.places.scroll_bar.Contains(x, y);
  }

 private:
  // Whether a pixel of the window lies in its shape, and what it shows there
  // (any colour, where nothing yet says which).
  struct Pixel {
    bool in_shape = false;
    std::optional<Rgb> colour;
  };
  Pixel Expected(int x, int y, const desk::Image* same_p) const {
    const ExtentGuidePlaces& places = s_.places;
    for (const Rect& control : places.over_strip)
      if (control.Contains(x, y)) {
        if (!ChangesWithP(x, y)) return {true, controls_.pixel(x, y)};
        return {true, same_p != nullptr ? same_p->pixel(x, y) : std::optional<Rgb>{}};
      }
    Rect strip = places.strip;
    (places.upright_lines ? strip.width : strip.height) = p;
    if (strip.Contains(x, y)) return {true, s_.StripAt(x, y)};
    for (int at : lines) {
      const Rect line = LineAt(places, at);
      if (!line.Contains(x, y)) continue;
      const int i = places.upright_lines ? y - line.y : x - line.x;
      // The near edge line is plain; every other line, and any divider parked on
      // the near edge, shows the line's own picture.
      return {true, at == 0 && !parked_on_near_edge ? kBlue : along_[i]};
    }
    return {};
  }

  Rect DropDown() const {
    for (const Rect& control : s_.places.over_strip)
      if (control.Contains(s_.places.drop_down_field)) return control;
    return {};
  }

  const ExtentGuideScreen& s_;
  const desk::Image start_;
  desk::Image controls_;
  std::vector<Rgb> along_;
};

// A sweep of the extent by the scroll bar's arrows, a click a step: up in nine
// parts, back down in two to the minimum, where the window keeps the extent it
// had. After every step the whole window, its shape and every pixel inside it,
// comes to be what the rules give, and the label shows each P as it did on the
// way up.
TEST_P(ExtentGuideTest, EveryStepOfASweepShowsTheWholeFrameTheRulesGive) {
  // Every shot of the sweep waits there for mutter's next frame: 100 s a guide
  // on fifteen cores, past the test's time on two. The steps under mutter are
  // the key and option tests' (docs/developers.md).
  if (g.x().nested()) GTEST_SKIP() << "the sweep runs under openbox and xfwm4, not under a nested compositor";
  ASSERT_TRUE(g.WaitFor([&] { return s.ScrollBarIsThin(g.Shot()); }));
  const desk::Image start = g.SettledShot();
  Frame frame(s, start);
  frame.p = places.min_extent;
  frame.window_extent = s.WindowExtent();
  frame.lines = places.at_start;
  ASSERT_EQ(frame.Faults(start, g.Shape(), &start), "") << "at the start";

  std::map<int, desk::Image> on_the_way_up{{places.min_extent, start}};
  // The frame comes to be the rules' (the program may take a moment); its
  // label and scroll bar as at the same P on the way up, once there is one.
  bool hold_controls = false;
  auto shown = [&](bool down) -> ::testing::AssertionResult {
    if (hold_controls) {
      hold_controls = false;
      const int extent = frame.window_extent;
      if (!g.WaitFor([&] { return s.WindowExtent() == extent; }))
        return ::testing::AssertionFailure() << "the window's extent stays " << s.WindowExtent();
      const std::string changed = frame.HoldControlsTo(g.SettledShot());
      if (!changed.empty()) return ::testing::AssertionFailure() << changed;
    }
    const desk::Image* same_p = down ? &on_the_way_up.at(frame.p) : nullptr;
    std::string faults;
    desk::Image shot;
    if (!g.WaitFor([&] {
          shot = g.Shot();
          faults = frame.Faults(shot, g.Shape(), same_p);
          return faults.empty();
        }))
      return ::testing::AssertionFailure()
             << "P " << frame.p << (down ? " on the way down: " : " on the way up: ") << faults;
    if (!down) {
      // What the label and the scroll bar show at this P, once they are still.
      shot = g.SettledShot();
      faults = frame.Faults(shot, g.Shape(), nullptr);
      if (!faults.empty()) return ::testing::AssertionFailure() << "P " << frame.p << " once still: " << faults;
      on_the_way_up[frame.p] = shot;
    }
    return ::testing::AssertionSuccess();
  };
  auto step = [&](Point arrow, int to, int n, bool down) {
    s.Click(arrow);
    // Off the arrow, which shows the pointer over it: the up and the down way
    // each have the pointer on their own arrow.
    desk::MovePointer(g.x(), g.At(places.uncovered));
    frame.p = to;
    if (to > places.min_extent) frame.window_extent = to;
    frame.lines = LinesAt(to, n);
    return shown(down);
  };

  // After a choice from the list the drop-down shows it, and after the
  // next click on the scroll bar, without the focus.
  auto choose = [&](int n) {
    s.Choose(n);
    hold_controls = true;
  };

  choose(9);
  frame.parked_on_near_edge = false;
  for (int i = 1; i <= kSweep; ++i) {
    ASSERT_TRUE(step(places.grow, places.min_extent + i, 9, false));
    if (i == 1) continue;
    // The label says each P: it differs from one step to the next.
    const desk::Image& now = on_the_way_up.at(places.min_extent + i);
    const desk::Image& before = on_the_way_up.at(places.min_extent + i - 1);
    long label_changed = 0;
    for (int y = places.label.y; y < places.label.y + places.label.height; ++y)
      for (int x = places.label.x; x < places.label.x + places.label.width; ++x)
        label_changed += now.pixel(x, y) != before.pixel(x, y);
    ASSERT_GT(label_changed, 0) << "the label at P " << places.min_extent + i;
  }

  choose(2);
  frame.parked_on_near_edge = true;  // dividers 2 to 8 are parked
  for (int p = frame.p - 1; p >= places.min_extent; --p) ASSERT_TRUE(step(places.shrink, p, 2, true));
  EXPECT_EQ(s.WindowExtent(), places.min_extent + 1);
}

}  // namespace
}  // namespace guides
