/*
 * Paints a button into a row-major pixel array, each layer over the one before: face, frame, glyph
 * image, dotted focus rectangle. The put helper drops pixels outside the button, so an oversized
 * or shifted image needs no clipping of its own.
 */
#include "platform/toolbutton.h"

#include <algorithm>

#include "platform/controls.h"

TPoint TBitBtn::GlyphOffset(int width, int height) {
  // Centred, the odd pixel going to the far side: 15 -> 0, 13 -> -1, 12 -> -1.
  return {(width - 15) / 2, (height - 15) / 2};
}

TBitmap DrawToolButton(const TBitmap& glyph, int num_glyphs, int width, int height, ToolButtonState state,
                       std::uint32_t face_rgb, std::uint32_t frame_rgb) {
  // A negative size would turn into a huge element count in the cast below.
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * height, face_rgb);
  auto put = [&](int x, int y, std::uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[static_cast<std::size_t>(y) * width + x] = c;
  };

  const bool focused = state.focused || state.pressed;
  if (focused) {  // the frame lies beneath the image; only what it leaves uncovered shows
    for (int x = 0; x < width; ++x) put(x, 0, frame_rgb), put(x, height - 1, frame_rgb);
    for (int y = 0; y < height; ++y) put(0, y, frame_rgb), put(width - 1, y, frame_rgb);
  }

  if (!glyph.Empty() && num_glyphs > 0) {
    const int image_width = glyph.Width() / num_glyphs;
    const int image = (!state.enabled && num_glyphs > 1) ? 1 : 0;
    // Read from the first image even when the second is drawn.
    const std::uint32_t transparent = glyph.Pixel(0, glyph.Height() - 1);
    TPoint d = TBitBtn::GlyphOffset(width, height);
    if (state.pressed) ++d.X, ++d.Y;
    for (int y = 0; y < glyph.Height(); ++y)
      for (int x = 0; x < image_width; ++x) {
        // The images lie side by side: with images 16 wide, x = 3 of the second reads column 19.
        const std::uint32_t c = glyph.Pixel(image * image_width + x, y);
        put(x + d.X, y + d.Y, c == transparent ? face_rgb : c);
      }
  }

  if (focused) {  // dotted focus rectangle 4 pixels inside the edges
    const int l = 4, t = 4, r = width - 5, b = height - 5;
    // Below 9 pixels either way there is no room: a width of 8 gives r = 3, left of l.
    if (r >= l && b >= t) {
      for (int x = l; x <= r; x += 2) put(x, t, frame_rgb), put(x, b, frame_rgb);
      for (int y = t; y <= b; y += 2) put(l, y, frame_rgb), put(r, y, frame_rgb);
    }
  }
  return TBitmap(width, height, std::move(px));
}
