// Which of a screen's visuals the windows are drawn in.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/qt/visual.h"

namespace {

constexpr std::uint8_t kTrue = XCB_VISUAL_CLASS_TRUE_COLOR, kDirect = XCB_VISUAL_CLASS_DIRECT_COLOR,
                       kPseudo = XCB_VISUAL_CLASS_PSEUDO_COLOR;

VisualKind Visual(xcb_visualid_t id, std::uint8_t visual_class, std::uint8_t depth, std::uint8_t bits_per_pixel,
                  std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return {id, visual_class, depth, bits_per_pixel, red, green, blue};
}

// The ids differ between these samples because the choice of a visual is compared by id. This one
// has no masks, as its pixels are indexes into a colour map.
const VisualKind kPseudo8 = Visual(0x21, kPseudo, 8, 8, 0, 0, 0);
// Three bits of red, three of green and two of blue.
const VisualKind kTrue8 = Visual(0x24, kTrue, 8, 8, 0x7, 0x38, 0xc0);
const VisualKind kTrue24 = Visual(0x30, kTrue, 24, 32, 0xff0000, 0xff00, 0xff);
const VisualKind kDirect24 = Visual(0x31, kDirect, 24, 32, 0xff0000, 0xff00, 0xff);
// The masks equal those of kTrue24, but the depth is 32, so eight bits belong to no colour and the
// visual is not opaque.
const VisualKind kArgb32 = Visual(0x40, kTrue, 32, 32, 0xff0000, 0xff00, 0xff);
const VisualKind kTrue16 = Visual(0x50, kTrue, 16, 16, 0xf800, 0x7e0, 0x1f);

TEST(DrawnRight, TakesTrueColorLayoutsThePainterWritesAndNoOther) {
  struct Case {
    VisualKind visual;
    bool drawn_right;
  };
  // Accepted are TrueColor visuals of depth 15, 16, 24, 30 and 32 in these layouts; red and blue
  // may swap only where a case says so. kArgb32 passes here, although the choice below never falls
  // back on it.
  const Case cases[] = {
      {kTrue24, true},
      {Visual(1, kTrue, 24, 32, 0xff, 0xff00, 0xff0000), true},  // blue and red the other way round
      {kArgb32, true},
      {Visual(2, kTrue, 30, 32, 0x3ff00000, 0xffc00, 0x3ff), true},
      {kTrue16, true},
      {Visual(3, kTrue, 15, 16, 0x7c00, 0x3e0, 0x1f), true},
      {kDirect24, false},  // shown through a colour map of its own
      {kPseudo8, false},
      {kTrue8, false},
      {Visual(4, kTrue, 24, 24, 0xff0000, 0xff00, 0xff), false},  // packed in three bytes a pixel
      {Visual(5, kTrue, 24, 32, 0xff00, 0xff0000, 0xff), false},  // green in the low bits
      {Visual(6, kTrue, 12, 16, 0xf00, 0xf0, 0xf), false},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawnRight(c.visual), c.drawn_right) << "visual " << c.visual.id;
}

TEST(VisualToUse, IsTheDefaultWhereThatIsDrawnRightElseTheOpaqueOneWithTheMostColourBits) {
  struct Case {
    const char* screen;
    std::vector<VisualKind> visuals;
    xcb_visualid_t default_visual;
    std::optional<xcb_visualid_t> used;
  };
  // A default that is drawn right wins even over a deeper visual, as with 16 bits beside 24.
  // Otherwise the deepest opaque one is taken wherever it stands in the list, and an alpha visual
  // does not count: with only kArgb32 left beside the 8-bit ones the result is empty.
  const Case cases[] = {
      {"24-bit TrueColor", {kTrue24, kDirect24, kArgb32}, kTrue24.id, kTrue24.id},
      {"16-bit TrueColor with a deeper one", {kTrue16, kTrue24}, kTrue16.id, kTrue16.id},
      {"DirectColor default", {kTrue24, kDirect24, kArgb32}, kDirect24.id, kTrue24.id},
      {"DirectColor listed first", {kDirect24, kArgb32, kTrue24}, kDirect24.id, kTrue24.id},
      {"8-bit default, 24-bit TrueColor beside it", {kPseudo8, kTrue8, kTrue16, kTrue24}, kPseudo8.id, kTrue24.id},
      {"8-bit default, 16-bit beside it", {kPseudo8, kTrue16}, kPseudo8.id, kTrue16.id},
      {"8-bit only", {kPseudo8, kTrue8}, kPseudo8.id, std::nullopt},
      {"8-bit with alpha visuals", {kPseudo8, kTrue8, kArgb32}, kPseudo8.id, std::nullopt},
      {"DirectColor only", {kDirect24}, kDirect24.id, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<VisualKind> used = VisualToUse(c.visuals, c.default_visual);
    // Reduced to an id, an empty result can be compared directly with an expected nullopt.
    EXPECT_EQ(used ? std::optional(used->id) : std::nullopt, c.used) << c.screen;
  }
}

// Each entry sets every channel wide enough for its index; through the map a
// pixel then shows as a TrueColor visual of the same masks would show it.
TEST(ColourRamp, ShowsEachPixelAsTheSameMasksInTrueColor) {
  const struct Case {
    const char* what;
    VisualKind visual;
    // Two to the power of the widest channel's bits: six bits of green in 5-6-5 give 64, ten bits
    // give 1024.
    std::size_t entries;
    std::size_t index;
    // The index placed in each channel that can hold it. In 5-6-5, 31 gives 0xf800 + 0x3e0 + 0x1f
    // = 0xfbff, while 40 is past the five-bit limit of 31 and goes into green alone.
    std::uint32_t pixel;
    // 7 is the red, green and blue flags together. A channel too narrow for the index has its flag
    // left out, so the entry does not set it.
    std::uint8_t flags;
    // Intensities run over 16 bits as index * 65535 / channel maximum, rounded down: 0x80 of 255
    // gives 0x8080, and 31 of 63 gives 32247.
    std::uint16_t red, green, blue;
  } cases[] = {
      {"8-8-8, the darkest", kDirect24, 256, 0, 0, 7, 0, 0, 0},
      {"8-8-8, in between", kDirect24, 256, 0x80, 0x808080, 7, 0x8080, 0x8080, 0x8080},
      {"8-8-8, the brightest", kDirect24, 256, 255, 0xffffff, 7, 65535, 65535, 65535},
      {"5-6-5, the top of red and blue", Visual(0x51, kDirect, 16, 16, 0xf800, 0x7e0, 0x1f), 64, 31, 0xfbff, 7, 65535,
       31 * 65535 / 63, 65535},
      {"5-6-5, past red and blue", Visual(0x51, kDirect, 16, 16, 0xf800, 0x7e0, 0x1f), 64, 40, 40 << 5,
       XCB_COLOR_FLAG_GREEN, 0, 40 * 65535 / 63, 0},
      {"10-10-10", Visual(0x60, kDirect, 30, 32, 0x3ff00000, 0xffc00, 0x3ff), 1024, 1023, 0x3fffffff, 7, 65535, 65535,
       65535},
  };
  for (const Case& c : cases) {
    const std::vector<xcb_coloritem_t> ramp = ColourRamp(c.visual);
    // This has to stop the test on a mismatch, because a shorter ramp would be indexed past its
    // end below.
    ASSERT_EQ(ramp.size(), c.entries) << c.what;
    const xcb_coloritem_t& item = ramp[c.index];
    EXPECT_EQ(item.pixel, c.pixel) << c.what;
    EXPECT_EQ(item.flags, c.flags) << c.what;
    EXPECT_EQ(item.red, c.red) << c.what;
    EXPECT_EQ(item.green, c.green) << c.what;
    EXPECT_EQ(item.blue, c.blue) << c.what;
  }
}

}  // namespace
