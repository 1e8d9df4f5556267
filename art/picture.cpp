/*
 * Builds a one-colour picture, multiplying its sides as std::size_t so int can't overflow.
 */
#include "art/picture.h"

#include <cassert>

namespace art {

Picture Picture::filled(int w, int h, Rgb c) {
  assert(w >= 0 && h >= 0);
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), c);
  return p;
}

}  // namespace art
