#include "art/centregrid.h"

namespace art {
namespace {

constexpr int kBandStart = 5;  // the first navy band
constexpr int kPeriod = 20;    // a navy band and a yellow one, 10 pixels each
constexpr int kShortBands[] = {285, 684};

constexpr bool NavyAt(int k) {
  int phase = k + kPeriod - kBandStart;  // never negative
  for (const int start : kShortBands)
    if (k >= start + kPeriod / 2 - 1) ++phase;  // past a short band: one pixel earlier
  return phase % kPeriod < kPeriod / 2;
}

}  // namespace

Picture MarkPicture(Rgb colour) { return Picture::filled(1, kMarkPictureHeight, colour); }

Picture BracketPicture(Rgb colour) { return Picture::filled(kBracketPictureWidth, 1, colour); }

Picture CentreStrip() {
  Picture p = Picture::filled(kCentreStripWidth, kCentreStripHeight, kYellow);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (NavyAt(x + y)) p.set(x, y, kNavy);
  return p;
}

}  // namespace art
