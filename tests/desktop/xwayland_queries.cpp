#include "xwayland_queries.h"

#include <X11/Xatom.h>

namespace guides {

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

std::optional<long> CardinalProperty(Display* d, Window w, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    value = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return value;
}

std::optional<desk::Rect> RootGeometry(Display* d, Window w) {
  auto* previous = XSetErrorHandler(IgnoreXErrors);
  Window root = None, child = None;
  int x = 0, y = 0, rx = 0, ry = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  const bool ok = XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth) &&
                  XTranslateCoordinates(d, w, root, 0, 0, &rx, &ry, &child);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (!ok) return std::nullopt;
  return desk::Rect{rx, ry, static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace guides
