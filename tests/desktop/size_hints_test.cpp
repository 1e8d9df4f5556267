#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "guide_window.h"

// What each guide asks of the window manager for its size (WM_NORMAL_HINTS).
// The sides that never change are fixed, minimum and maximum alike, which a
// tiling manager (sway) takes as a window to float. The side an extent step
// changes is fixed at its start extent until the first step and free from the
// step on, before the window grows: a manager holds the window to no size the
// guide leaves.
namespace guides {
namespace {

enum class Extent { kNone, kHeight, kWidth };

struct GuideSides {
  const char* name;
  const char* binary;
  Extent extent;           // the side an extent step changes
  int largest;             // the window's largest extent
  int steps_to_grow;       // Page Downs until the window is one pixel longer
  bool drop_down_focused;  // the column guide's drop-down has the focus at start
};

// The column guide opens one pixel wider than its smallest extent, so its
// first step leaves the window as it is.
const GuideSides kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, Extent::kHeight, 768, 1, false},
    {"colguide", COLGUIDE_BINARY, Extent::kWidth, 1024, 2, true},
    {"lineguide", LINEGUIDE_BINARY, Extent::kNone, 0, 0, false},
    {"centregrid", CENTREGRID_BINARY, Extent::kNone, 0, 0, false},
};

void PrintTo(const GuideSides* guide, std::ostream* out) { *out << guide->name; }

// One side's minimum and maximum, as the hints give them; nothing where the
// hints set none.
struct SideHints {
  std::optional<int> min, max;
};

struct SizeHints {
  SideHints width, height;
};

std::optional<SizeHints> ReadSizeHints(GuideWindow& g) {
  const auto p = desk::GetProperty(g.x(), g.window(), "WM_NORMAL_HINTS");
  // flags, x, y, width, height, min, max, ...: 18 items in all.
  if (!p || p->format != 32 || p->values.size() < 9) return std::nullopt;
  const std::uint32_t flags = p->values[0];
  SizeHints h;
  if (flags & PMinSize) h.width.min = p->values[5], h.height.min = p->values[6];
  if (flags & PMaxSize) h.width.max = p->values[7], h.height.max = p->values[8];
  return h;
}

std::string Describe(const SideHints& s) {
  return "min " + (s.min ? std::to_string(*s.min) : "unset") + ", max " + (s.max ? std::to_string(*s.max) : "unset");
}

// Fixed at exactly `size`.
::testing::AssertionResult FixedAt(const SideHints& s, int size) {
  if (s.min == size && s.max == size) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(s) << ", not fixed at " << size;
}

// Open to every extent from `smallest` to `largest`.
::testing::AssertionResult Free(const SideHints& s, int smallest, int largest) {
  if (s.min.value_or(0) <= smallest && s.max.value_or(INT32_MAX) >= largest) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(s) << ": not every extent from " << smallest << " to " << largest;
}

class GuideSizeHints : public ::testing::TestWithParam<const GuideSides*> {
 protected:
  const GuideSides& guide = *GetParam();
  GuideWindow g{guide.binary};

  // Each side fixed at the window's size, but the extent side free to every
  // extent from the window's size at start to its largest once `stepped`.
  void ExpectHints(bool stepped, int start_extent) {
    const char* when = stepped ? "after a step" : "at the start";
    const Rect at = g.Geometry();
    const auto hints = ReadSizeHints(g);
    ASSERT_TRUE(hints.has_value()) << when << ": no WM_NORMAL_HINTS";
    if (stepped && guide.extent == Extent::kWidth)
      EXPECT_TRUE(Free(hints->width, start_extent, guide.largest)) << when << ", the width";
    else
      EXPECT_TRUE(FixedAt(hints->width, at.width)) << when << ", the width";
    if (stepped && guide.extent == Extent::kHeight)
      EXPECT_TRUE(Free(hints->height, start_extent, guide.largest)) << when << ", the height";
    else
      EXPECT_TRUE(FixedAt(hints->height, at.height)) << when << ", the height";
  }
};

TEST_P(GuideSizeHints, FixTheSidesThatNeverChangeAndFreeTheExtentAtItsFirstStep) {
  const Rect before = g.Geometry();
  const int start_extent = guide.extent == Extent::kWidth ? before.width : before.height;
  ExpectHints(false, start_extent);
  if (guide.extent == Extent::kNone) return;
  // Out of the column guide's drop-down: its keys are the window's from here.
  if (guide.drop_down_focused) desk::KeyTap(g.x(), XK_Escape);
  for (int i = 0; i < guide.steps_to_grow; ++i) desk::KeyTap(g.x(), XK_Next);
  const Rect grown{before.x, before.y, before.width + (guide.extent == Extent::kWidth),
                   before.height + (guide.extent == Extent::kHeight)};
  ASSERT_TRUE(g.WaitFor([&] { return g.Geometry() == grown; })) << "at " << g.Geometry() << ", not " << grown;
  ExpectHints(true, start_extent);
}

INSTANTIATE_TEST_SUITE_P(
    Guides, GuideSizeHints,
    ::testing::ValuesIn(std::vector<const GuideSides*>{&kGuides[0], &kGuides[1], &kGuides[2], &kGuides[3]}),
    [](const ::testing::TestParamInfo<const GuideSides*>& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace guides
