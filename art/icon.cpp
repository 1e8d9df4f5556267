#include "art/icon.h"

namespace art {
namespace {

constexpr int kSize = 32;

// clang-format off
// The stripes from left to right, each 2 columns wide, from column 2.
constexpr std::array<Rgb, 13> kStripes{kAqua,   kBlue, kFuchsia, kBlue, kYellow,
                                       kBlue,   kRed,  kBlue,    kYellow, kBlue,
                                       kFuchsia, kBlue, kAqua};

constexpr std::array<Rgb, 16> kStandardPalette{
    kBlack, kMaroon, kGreen, kOlive, kNavy, kPurple, kTeal, kGrey,
    kSilver, kRed, kLime, kYellow, kBlue, kFuchsia, kAqua, kWhite};
// clang-format on

void FillRect(Picture& p, int left, int top, int right, int bottom, Rgb c) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) p.set(x, y, c);
}

}  // namespace

Picture AppIcon() {
  Picture p = Picture::filled(kSize, kSize, kNavy);
  FillRect(p, 1, 0, 28, 30, kGrey);  // the frame, open at the top
  for (int i = 0; i < static_cast<int>(kStripes.size()); ++i) FillRect(p, 2 + 2 * i, 0, 3 + 2 * i, 29, kStripes[i]);
  return p;
}

const std::array<Rgb, 16>& StandardPalette() { return kStandardPalette; }

}  // namespace art
