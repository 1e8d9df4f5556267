/*
 * Reads window properties, geometry and ownership over a caller's X connection. The search for a
 * program's window polls the window tree and matches candidates by process id, read through the
 * same property query that callers can use. Functions that may meet a vanished window swap in a
 * handler that drops X errors, and sync before they restore the old one, so that late errors are
 * dropped too.
 */
#include "xwayland_queries.h"

#include <X11/Xatom.h>

#include <vector>

#include "harness/wait.h"

namespace guides {

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Sets no error handler of its own: a caller whose window may vanish installs one first, as
// WaitForWindowOf does.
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
  // XGetGeometry places the window relative to its parent, which may be a frame, so the window's
  // own origin is translated to the root.
  const bool ok = XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth) &&
                  XTranslateCoordinates(d, w, root, 0, 0, &rx, &ry, &child);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (!ok) return std::nullopt;
  return desk::Rect{rx, ry, static_cast<int>(width), static_cast<int>(height)};
}

Window WaitForWindowOf(Display* d, pid_t pid, Framing framing) {
  const auto find = [&]() -> Window {
    auto* previous = XSetErrorHandler(IgnoreXErrors);
    Window found = None;
    Window root = None, parent = None, *tops = nullptr;
    unsigned int n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &tops, &n);
    for (unsigned int i = 0; i < n && found == None; ++i) {
      std::vector<Window> candidates{tops[i]};
      if (framing == Framing::kInFrame) {
        Window* children = nullptr;
        unsigned int m = 0;
        if (XQueryTree(d, tops[i], &root, &parent, &children, &m) && children)
          candidates.insert(candidates.end(), children, children + m);
        if (children) XFree(children);
      }
      for (Window w : candidates) {
        XWindowAttributes a;
        const bool shown = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
                           (framing == Framing::kInFrame ? a.width > 1 : !a.override_redirect);
        // A missing property gives an empty optional, which equals no pid.
        if (shown && CardinalProperty(d, w, "_NET_WM_PID") == pid) {
          found = w;
          break;
        }
      }
    }
    if (tops) XFree(tops);
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
  };
  Window w = None;
  desk::WaitUntil([&] { return (w = find()) != None; }, desk::kStartTimeout);
  return w;
}

}  // namespace guides
