// The drop-down's list, as laid out: rows of its item height.
#include <gtest/gtest.h>

#include <algorithm>

#include "guide_window.h"

namespace guides {
namespace {

TEST(RowGuideDropDownList, ShowsAllEightItemsInRowsFourteenPixelsHigh) {
  GuideWindow g(ROWGUIDE_BINARY);
  g.Click(34, 22);  // the arrow
  Window list = 0;
  ASSERT_TRUE(g.WaitFor([&] {
    for (Window w : g.app().Windows())
      if (w != g.window()) list = w;
    return list != 0 && desk::RootGeometry(g.x(), list).has_value();
  }));
  Rect r;
  ASSERT_TRUE(g.WaitFor([&] {
    r = desk::RootGeometry(g.x(), list).value_or(Rect{});
    return r.height > 80;
  }));
  // Each item in turn under the pointer is highlighted: at the list's right
  // side, where no text is, its band stands out from the list's background
  // between the top and bottom frame rows.
  const int column = r.x + r.width - 4;
  std::vector<std::pair<int, int>> bands;  // first row, height
  for (int item = 0; item < 8; ++item) {
    desk::MovePointer(g.x(), r.x + r.width / 2, r.y + 1 + 14 * item + 7);
    std::pair<int, int> band;
    EXPECT_TRUE(g.WaitFor([&] {
      const desk::Image shot = desk::Screenshot(g.x(), {column, r.y, 1, r.height});
      const Rgb background = shot.pixel(0, std::min(1 + 14 * ((item + 4) % 8) + 7, r.height - 2));
      // One band only: while the highlight moves, the old one may still show.
      band = {0, 0};
      int bands_seen = 0;
      for (int y = 1; y + 1 < r.height; ++y)
        if (shot.pixel(0, y) != background) {
          if (band.second == 0 || band.first + band.second != y) ++bands_seen, band = {y, 0};
          band.second = y - band.first + 1;
        }
      return bands_seen == 1 && band.first <= 1 + 14 * item + 7 && 1 + 14 * item + 7 < band.first + band.second;
    })) << "item "
        << item << " is highlighted under the pointer";
    bands.push_back(band);
  }
  g.SaveScreen("list");
  for (int item = 0; item < 8; ++item) {
    EXPECT_EQ(bands[item].second, 14) << "item " << item;
    if (item > 0) {
      EXPECT_EQ(bands[item].first - bands[item - 1].first, 14) << "item " << item;
    }
  }
  EXPECT_GE(r.height, 8 * 14) << "all eight show at once";
  EXPECT_LE(r.height, 8 * 14 + 4);
}

}  // namespace
}  // namespace guides
