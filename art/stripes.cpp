#include "art/stripes.h"

#include <algorithm>
#include <array>

namespace art {
namespace {

constexpr int kRowStripeWidth = 41;
constexpr int kRowStripeHeight = 1024;
constexpr int kPeriod = 20;  // a yellow band and a navy band, 10 pixels each

// The one rule both strips come from: the row stripe's pixel (x, y), for any
// y (the bands carry on past the bottom row).
constexpr Rgb RowStripePixel(int x, int y) {
  int phase = (x - y + 4) % kPeriod;
  if (phase < 0) phase += kPeriod;
  return phase < kPeriod / 2 ? kYellow : kNavy;
}

// The pixels are appended with whole-block copies into reserved storage, so a
// strip costs one allocation and about one pass of memcpy.
Picture Reserved(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return p;
}

}  // namespace

Picture RowStripe() {
  // The rule depends on y only through y mod 20: rows 0 to 19 repeat down the
  // picture.
  std::array<Rgb, kPeriod * kRowStripeWidth> block;
  for (int y = 0; y < kPeriod; ++y)
    for (int x = 0; x < kRowStripeWidth; ++x)
      block[static_cast<std::size_t>(y * kRowStripeWidth + x)] = RowStripePixel(x, y);

  Picture p = Reserved(kRowStripeWidth, kRowStripeHeight);
  const std::size_t total = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  while (p.pixels.size() < total) {
    const std::size_t n = std::min(block.size(), total - p.pixels.size());
    p.pixels.insert(p.pixels.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return p;
}

Picture ColumnStripe() {
  // Turned a quarter turn anticlockwise, the row stripe's column 40 - y becomes
  // row y. Since every row of the row stripe is the row above moved right by
  // one, its column 40 - y from the top reads like its right column from row y
  // down: so row y here is that right column, read from its row y on.
  constexpr int kRight = kRowStripeWidth - 1;
  std::array<Rgb, kRowStripeHeight + kRight> right_column;
  for (int k = 0; k < static_cast<int>(right_column.size()); ++k)
    right_column[static_cast<std::size_t>(k)] = RowStripePixel(kRight, k);

  Picture p = Reserved(kRowStripeHeight, kRowStripeWidth);
  for (int y = 0; y < p.height; ++y) {
    const auto from = right_column.begin() + y;
    p.pixels.insert(p.pixels.end(), from, from + p.width);
  }
  return p;
}

}  // namespace art
