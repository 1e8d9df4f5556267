/*
 * Checks the toolbar button pictures pixel by pixel against tables written out here. A table's
 * rows become a map from point to colour, and the comparison takes a pixel missing from the map as
 * silver. The left arrow's table also serves the other arrows and the stay-on-top picture, with
 * its points moved by a mapping, and a set of hand-placed landmarks checks the results apart from
 * the code that does the moving. The cross has a table of its own.
 */
#include "art/buttons.h"

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "art_test_support.h"

namespace art_test {
namespace {

using namespace art;  // the colour names

constexpr int kSide = 16;  // each image is kSide x kSide; the second starts at x = kSide

// Ordered by row, then column, so that it can be the key of a std::map.
struct Point {
  int x, y;
  friend bool operator<(Point a, Point b) { return std::pair{a.y, a.x} < std::pair{b.y, b.x}; }
};

// Parses an x list as written in a row of a picture table: "4, 9", "7-8", "".
std::set<int> Xs(const std::string& list) {
  // getline cuts at commas and stoi skips the space after one, so "3-4, 11-12" gives 3, 4, 11 and
  // 12. An empty list yields no item and so an empty set.
  std::set<int> xs;
  std::istringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto dash = item.find('-');
    const int from = std::stoi(item.substr(0, dash));
    const int to = dash == std::string::npos ? from : std::stoi(item.substr(dash + 1));
    for (int x = from; x <= to; ++x) xs.insert(x);
  }
  return xs;
}

using Expected = std::map<Point, Rgb>;  // every pixel not listed is silver

struct TableRow {
  int y;
  std::vector<std::pair<Rgb, std::string>> lists;  // colour, x list
};

Expected FromTable(const std::vector<TableRow>& table) {
  Expected e;
  for (const TableRow& row : table)
    for (const auto& [colour, list] : row.lists)
      for (int x : Xs(list)) {
        // A pixel listed twice fails the test; without the check the later colour would quietly
        // replace the earlier and hide a slip in the table.
        EXPECT_EQ(e.count({x, row.y}), 0u) << "table lists (" << x << "," << row.y << ") twice";
        e[{x, row.y}] = colour;
      }
  return e;
}

// The left arrow's table: row, blue, azure, navy.
Expected LeftArrowTable() {
  // row(7, "5", "6-8", "4, 9") thus puts blue at x = 5, azure at 6 to 8 and navy at 4 and 9 of row
  // 7.
  const auto row = [](int y, std::string blue, std::string azure, std::string navy) {
    return TableRow{y, {{kBlue, blue}, {kAzure, azure}, {kNavy, navy}}};
  };
  return FromTable({
      row(2, "9", "", ""),
      row(3, "8", "", "9"),
      row(4, "7", "8", "9"),
      row(5, "6", "7-8", "9"),
      row(6, "5", "6-8", "9"),
      row(7, "5", "6-8", "4, 9"),
      row(8, "6", "7-8", "5, 9"),
      row(9, "7", "8", "6, 9"),
      row(10, "8", "", "7, 9"),
      row(11, "", "", "8-9"),
      row(12, "", "", "9"),
  });
}

// The cross's table: row, red, yellow.
Expected CrossTable() {
  const auto row = [](int y, std::string red, std::string yellow) {
    return TableRow{y, {{kRed, red}, {kYellow, yellow}}};
  };
  return FromTable({
      row(3, "3-4, 11-12", "5"),
      row(4, "3-5, 10-11", "6, 12"),
      row(5, "4-6, 9", "7, 10"),
      row(6, "5-9", "10"),
      row(7, "6-8", "9"),
      row(8, "5-9", "10"),
      row(9, "4-6, 9-10", "7, 11"),
      row(10, "4-5, 10-11", "6, 12"),
      row(11, "4, 11", "5, 12"),
  });
}

// Checks every pixel of image `image` (0 or 1) of `pic` against `expected`.
void ExpectImage(const Picture& pic, int image, const Expected& expected) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Image 1 starts kSide columns in: its x = 3 is read at column 19 of the picture.
      const auto it = expected.find({x, y});
      EXPECT_EQ(pic.at(image * kSide + x, y), it == expected.end() ? kSilver : it->second)
          << "image " << image << " x=" << x << " y=" << y;
    }
}

// The move must be one-to-one: two points sent to the same place would leave a single entry, with
// the later one's colour.
Expected Moved(const Expected& e, Point (*move)(Point)) {
  Expected out;
  for (const auto& [p, c] : e) out[move(p)] = c;
  return out;
}

struct Button {
  const char* name;
  Picture (*make)();
};

const Button kButtons[] = {
    {"left", LeftArrowButton}, {"right", RightArrowButton},      {"up", UpArrowButton},
    {"down", DownArrowButton}, {"stay on top", StayOnTopButton}, {"close", CloseButton},
};

TEST(ButtonPicturesTest, AreTwoSixteenSquareImagesOnSilverWithArtInsideTheSeenArea) {
  // Given as numbers, not by colour name, so that a changed constant does not change what is
  // allowed.
  const std::set<std::tuple<int, int, int>> allowed{{192, 192, 192}, {0, 0, 128},   {0, 0, 255},
                                                    {0, 128, 255},   {255, 255, 0}, {255, 0, 0}};
  for (const Button& b : kButtons) {
    SCOPED_TRACE(b.name);
    const Picture pic = b.make();
    // The sizes are asserted, not just expected, because the pixel reads below rely on them.
    ASSERT_EQ(pic.width, 32);
    ASSERT_EQ(pic.height, 16);
    ASSERT_EQ(pic.pixels.size(), 32u * 16u);
    // The bottom-left pixel picks the transparent colour: it must be silver,
    // in the whole picture and in each image.
    EXPECT_EQ(pic.at(0, 15), kSilver);
    EXPECT_EQ(pic.at(kSide, 15), kSilver);
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x) {
        const Rgb c = pic.at(x, y);
        EXPECT_TRUE(allowed.count({c.r, c.g, c.b})) << "x=" << x << " y=" << y;
        // All artwork lies in image columns 1-13 and rows 1-12.
        const int ix = x % kSide;
        if (ix < 1 || ix > 13 || y < 1 || y > 12) {
          EXPECT_EQ(c, kSilver) << "x=" << x << " y=" << y;
        }
      }
  }
}

TEST(ButtonPicturesTest, SecondImageIsBlankExceptOnStayOnTop) {
  // Stay-on-top is left out: its second image repeats the first with a tick added, which
  // StayOnTopTest checks.
  const std::pair<const char*, Picture (*)()> blank[] = {{"left", LeftArrowButton},
                                                         {"right", RightArrowButton},
                                                         {"up", UpArrowButton},
                                                         {"down", DownArrowButton},
                                                         {"close", CloseButton}};
  for (const auto& [name, make] : blank) {
    SCOPED_TRACE(name);
    // With an empty map, silver is expected everywhere.
    ExpectImage(make(), 1, {});
  }
}

TEST(ArrowButtonTest, LeftArrowMatchesItsTable) { ExpectImage(LeftArrowButton(), 0, LeftArrowTable()); }

TEST(ArrowButtonTest, OtherArrowsAreTheLeftArrowMovedPixelByPixel) {
  const Expected left = LeftArrowTable();
  struct Case {
    const char* name;
    Picture (*make)();
    Point (*move)(Point);
  };
  // Mirroring takes x to 14 - x, about column 7. The tip (4, 7) goes to (10, 7) on the right
  // arrow, to (7, 4) on the up arrow and to (7, 10) on the down arrow.
  const Case cases[] = {
      {"right: mirrored", RightArrowButton, [](Point p) { return Point{14 - p.x, p.y}; }},
      {"up: x and y exchanged", UpArrowButton, [](Point p) { return Point{p.y, p.x}; }},
      {"down: up turned upside down", DownArrowButton, [](Point p) { return Point{p.y, 14 - p.x}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectImage(c.make(), 0, Moved(left, c.move));
  }
}

TEST(ArrowButtonTest, LandmarksSitWhereTheyWereMovedByHand) {
  // The tip, both ends of the base, an azure inner pixel and a lower-edge pixel
  // of the left arrow ((4,7), (9,2), (9,12), (8,4), (8,11)), in each picture.
  struct Case {
    const char* name;
    Picture (*make)();
    Point tip, base_top, base_bottom, inner, lower_edge;
  };
  // The last row is the down arrow's with 1 added to both coordinates, as the stay-on-top picture
  // has it.
  const Case cases[] = {
      {"left", LeftArrowButton, {4, 7}, {9, 2}, {9, 12}, {8, 4}, {8, 11}},
      {"right", RightArrowButton, {10, 7}, {5, 2}, {5, 12}, {6, 4}, {6, 11}},
      {"up", UpArrowButton, {7, 4}, {2, 9}, {12, 9}, {4, 8}, {11, 8}},
      {"down", DownArrowButton, {7, 10}, {2, 5}, {12, 5}, {4, 6}, {11, 6}},
      {"stay on top", StayOnTopButton, {8, 11}, {3, 6}, {13, 6}, {5, 7}, {12, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture pic = c.make();
    EXPECT_EQ(pic.at(c.tip.x, c.tip.y), kNavy);
    EXPECT_EQ(pic.at(c.base_top.x, c.base_top.y), kBlue);
    EXPECT_EQ(pic.at(c.base_bottom.x, c.base_bottom.y), kNavy);
    EXPECT_EQ(pic.at(c.inner.x, c.inner.y), kAzure);
    EXPECT_EQ(pic.at(c.lower_edge.x, c.lower_edge.y), kNavy);
  }
}

class StayOnTopTest : public ::testing::Test {
 protected:
  const Picture pic = StayOnTopButton();
  // Squares first, then the down arrow moved by (1, 1) over them.
  static Expected FirstImage() {
    Expected e;
    // Each point is the top-left corner of a 2 x 2 square.
    for (Point s : {Point{1, 2}, Point{4, 2}, Point{7, 2}, Point{1, 5}, Point{7, 5}, Point{1, 8}, Point{1, 11}})
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) e[{s.x + dx, s.y + dy}] = kBlue;
    // Written after the squares, so the arrow's colour wins where both have a pixel. The tip (4,
    // 7) lands on (8, 11).
    for (const auto& [p, c] : LeftArrowTable()) e[{p.y + 1, 14 - p.x + 1}] = c;
    return e;
  }
};

TEST_F(StayOnTopTest, FirstImageIsTheSquaresUnderTheMovedDownArrow) { ExpectImage(pic, 0, FirstImage()); }

TEST_F(StayOnTopTest, ArrowCoversTheLowerRowOfTheMiddleSquare) {
  EXPECT_EQ(pic.at(7, 5), kBlue);
  EXPECT_EQ(pic.at(8, 5), kBlue);
  // Navy (9, 6) and (9, 7) of the left arrow's table land on (7, 6) and (8, 6). Its columns end at
  // 9, so nothing of the arrow reaches row 5.
  EXPECT_EQ(pic.at(7, 6), kNavy);
  EXPECT_EQ(pic.at(8, 6), kNavy);
  // The other squares are whole.
  for (Point s : {Point{1, 2}, Point{4, 2}, Point{7, 2}, Point{1, 5}, Point{1, 8}, Point{1, 11}})
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(pic.at(s.x + dx, s.y + dy), kBlue) << "square " << s.x << "," << s.y;
}

TEST_F(StayOnTopTest, TickShowsOnlyInTheSecondImage) {
  // The tick's eight pixels go on top of the whole first image. They must be free there, or the
  // tick would replace a pixel instead of adding one.
  Expected second = FirstImage();
  for (Point t : {Point{13, 1}, Point{10, 2}, Point{12, 2}, Point{13, 2}, Point{10, 3}, Point{11, 3}, Point{12, 3},
                  Point{11, 4}}) {
    EXPECT_EQ(second.count(t), 0u) << "tick overlaps the first image";
    second[t] = kYellow;
  }
  ExpectImage(pic, 1, second);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) EXPECT_NE(pic.at(x, y), kYellow) << "x=" << x << " y=" << y;
}

TEST(CloseButtonTest, CrossMatchesItsTable) { ExpectImage(CloseButton(), 0, CrossTable()); }

}  // namespace
}  // namespace art_test
