/*
 * Packs each picture colour into a 32-bit pixel, red highest, keeping the order: (18, 52, 86)
 * becomes 0x123456.
 */
#include "shell/bitmap.h"

#include <cstdint>
#include <utility>
#include <vector>

TBitmap ToBitmap(const art::Picture& picture) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(picture.pixels.size());
  for (const art::Rgb c : picture.pixels) pixels.push_back(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
  return TBitmap(picture.width, picture.height, std::move(pixels));
}
