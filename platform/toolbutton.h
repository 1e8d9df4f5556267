#pragma once
// How a tool button looks, pixel by pixel: the first image of its glyph while
// enabled, the second while disabled; the glyph's bottom-left colour drawn in
// the button face; the image laid over the whole face and cut at its edges;
// one pixel right and down while pressed, with the frame showing beneath.
#include <cstdint>

#include "platform/graphics.h"

struct ToolButtonState {
  bool enabled = true;
  bool pressed = false;
  bool focused = false;
};

TBitmap DrawToolButton(const TBitmap& glyph, int num_glyphs, int width, int height, ToolButtonState state,
                       std::uint32_t face_rgb, std::uint32_t frame_rgb);
