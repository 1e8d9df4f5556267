/*
 * Finds the window a child process maps, and waits on X events until a caller's condition holds.
 * WatchRoot has to be called before the child starts, or the creation of its window could be
 * missed. WaitFor passes events to Handle, which follows new top-levels through Track and Recheck
 * until one becomes target_; the queries and requests further down then act on that window. A
 * window may vanish at any moment, so queries clear the recorded X error first and look at it
 * afterwards.
 */
#include "watch.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "x_errors.h"

WindowWatch::WindowWatch(Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      net_wm_pid_(XInternAtom(display, "_NET_WM_PID", False)),
      protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
      delete_window_(XInternAtom(display, "WM_DELETE_WINDOW", False)),
      debug_(std::getenv("BENCH_PROBE_DEBUG") != nullptr) {
  // The event bases are not kept, because Handle does not tell extension events apart: their
  // arrival alone makes WaitFor check again.
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  has_shape_ = XShapeQueryExtension(display, &event_base, &error_base);
  has_damage_ = XDamageQueryExtension(display, &event_base, &error_base);
  has_test_ = XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
}

void WindowWatch::WatchRoot() { XSelectInput(display_, root_, SubstructureNotifyMask); }

// Runs ready() at the start, after events have arrived, and when fallback_ms has passed since the
// last check. *when is written only on success.
bool WindowWatch::WaitFor(Clock::time_point deadline, const std::function<bool()>& ready,
                          const std::function<bool()>& abort, Clock::time_point* when, int fallback_ms) {
  bool dirty = true;
  auto last_check = Clock::now();
  for (;;) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
      dirty = true;
    }
    if (Clock::now() - last_check >= std::chrono::milliseconds(fallback_ms)) {
      if (debug_ && !dirty) std::fprintf(stderr, "probe: nothing for %d ms\n", fallback_ms);
      dirty = true;
    }
    if (dirty) {
      // Taken before the check, so that the time ready() itself needs is not counted in the
      // result.
      const auto stamp = Clock::now();
      last_check = stamp;
      const bool ok = ready();
      if (debug_)
        std::fprintf(stderr, "probe: check %s in %lld us, %d queued\n", ok ? "passed" : "failed",
                     MicrosBetween(stamp, Clock::now()), XQLength(display_));
      // The round trips in ready() can bring in further events. Its answer may then be out of
      // date, so even a pass is dropped and the check repeated once they are handled.
      if (XQLength(display_) > 0) continue;
      if (ok) {
        *when = stamp;
        return true;
      }
      dirty = false;
    }
    // These tests come after the check, so a deadline that has already passed still allows one
    // look.
    if (abort()) return false;
    if (Clock::now() >= deadline) return false;
    const auto until_check = last_check + std::chrono::milliseconds(fallback_ms) - Clock::now();
    // Clamped because the fallback time may have passed meanwhile, and ppoll refuses a negative
    // timeout.
    long long wait_us =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::microseconds>(until_check).count());
    // With a nudge of 250 us and 3000 us left until the fallback check, the wait is cut to 250 us.
    const bool nudge = nudge_us_ > 0 && nudge_us_ < wait_us;
    if (nudge) wait_us = nudge_us_;
    // ppoll watches only the socket, so requests still in Xlib's buffer have to be sent before
    // sleeping.
    XFlush(display_);
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    const timespec wait{static_cast<time_t>(wait_us / 1000000), static_cast<long>(wait_us % 1000000) * 1000};
    // A no-op request gets no reply and does not set dirty, so a nudge by itself does not cause
    // another check.
    if (ppoll(&connection, 1, &wait, nullptr) == 0 && nudge) {
      XNoOp(display_);
      XFlush(display_);
    }
  }
}

// The deadline is already due, so this handles what is queued, makes one check that cannot pass,
// and returns without sleeping.
void WindowWatch::Drain() {
  Clock::time_point unused;
  WaitFor(Clock::now(), [] { return false; }, [] { return false; }, &unused);
}

// Start-up: follow every new top-level until one of the child's is mapped.
void WindowWatch::Handle(const XEvent& event) {
  if (debug_) std::fprintf(stderr, "probe: event %d window 0x%lx\n", event.type, event.xany.window);
  if (event.type == CreateNotify && event.xcreatewindow.parent == root_ && !target_) {
    Track(event.xcreatewindow.window);
  } else if (event.type == PropertyNotify && event.xproperty.atom == net_wm_pid_ && !target_) {
    // The program may set its pid before or after mapping the window; rechecking on both events
    // makes either order work.
    Recheck(event.xproperty.window);
  } else if (event.type == MapNotify && !target_) {
    Recheck(event.xmap.window);
  } else if (event.type == MapNotify && event.xmap.window == target_ && !mapped_seen_) {
    mapped_seen_ = true;
    mapped_at_ = Clock::now();
  }
}

bool WindowWatch::WindowOfChild(Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ClearXError();
  const int status =
      XGetWindowProperty(display_, w, net_wm_pid_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data);
  bool ours = false;
  // Xlib hands over 32-bit property data as an array of longs, whatever the size of a long, hence
  // the cast.
  if (status == Success && !LastXError() && data && format == 32 && count == 1)
    ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == child_;
  if (data) XFree(data);
  return ours;
}

void WindowWatch::Track(Window w) {
  ClearXError();
  XSelectInput(display_, w, PropertyChangeMask | StructureNotifyMask);
  // Errors arrive asynchronously: without the sync, one for a window already gone would come after
  // the test below.
  XSync(display_, False);
  if (LastXError()) return;
  seen_.push_back(w);
  // The window may have been given its pid or been mapped before the selection took effect, and no
  // event would tell of that.
  Recheck(w);
}

void WindowWatch::Recheck(Window w) {
  if (std::find(seen_.begin(), seen_.end(), w) == seen_.end() || !WindowOfChild(w)) return;
  XWindowAttributes attributes{};
  ClearXError();
  const bool known = XGetWindowAttributes(display_, w, &attributes) && !LastXError();
  if (debug_)
    std::fprintf(stderr, "probe: 0x%lx is the program's, map state %d\n", w, known ? attributes.map_state : -1);
  if (!known || attributes.map_state == IsUnmapped) return;
  // Mapped and the child's: this is the window to watch.
  target_ = w;
  visual_ = attributes.visual;
  mapped_seen_ = true;
  mapped_at_ = Clock::now();
  if (has_shape_) XShapeSelectInput(display_, w, ShapeNotifyMask);
  // Any drawing on the window then wakes the wait with a Damage report.
  if (has_damage_) damage_ = XDamageCreate(display_, w, XDamageReportRawRectangles);
  // A new selection replaces this client's old one, so the two earlier masks are repeated beside
  // ExposureMask.
  XSelectInput(display_, w, PropertyChangeMask | StructureNotifyMask | ExposureMask);
}

bool WindowWatch::Viewable() {
  XWindowAttributes attributes{};
  ClearXError();
  return XGetWindowAttributes(display_, target_, &attributes) && !LastXError() && attributes.map_state == IsViewable;
}

bool WindowWatch::Origin(int* x, int* y) {
  Window child = None;
  ClearXError();
  return XTranslateCoordinates(display_, target_, root_, 0, 0, x, y, &child) && !LastXError();
}

// The outputs are left untouched on failure.
bool WindowWatch::Size(int* w, int* h) {
  XWindowAttributes attributes{};
  ClearXError();
  if (!XGetWindowAttributes(display_, target_, &attributes) || LastXError()) return false;
  *w = attributes.width;
  *h = attributes.height;
  return true;
}

void WindowWatch::Focus() {
  XSetInputFocus(display_, target_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

// Looks through the root's children and, at depth 1, through theirs, so that a window placed
// inside a window manager's frame is found too. The lambda takes itself as an argument in order to
// recurse.
std::vector<Window> WindowWatch::OtherWindows() {
  std::vector<Window> others;
  auto look = [&](Window w, int depth, auto&& self) -> void {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    ClearXError();
    if (!XQueryTree(display_, w, &root, &parent, &children, &count) || LastXError()) return;
    for (unsigned i = 0; i < count; ++i) {
      const Window child = children[i];
      XWindowAttributes attributes{};
      ClearXError();
      // Skipping a window that is not viewable also skips its children, which cannot be viewable
      // either.
      if (!XGetWindowAttributes(display_, child, &attributes) || LastXError() || attributes.map_state != IsViewable)
        continue;
      if (child != target_ && WindowOfChild(child))
        others.push_back(child);
      else if (depth > 0)
        self(child, depth - 1, self);
    }
    if (children) XFree(children);
  };
  look(root_, 1, look);
  return others;
}

void WindowWatch::AskToClose() {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target_;
  event.xclient.message_type = protocols_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(delete_window_);
  event.xclient.data.l[1] = CurrentTime;
  ClearXError();
  // With an empty event mask the server delivers the event to the client that created the window.
  // This only asks; whether and when to close is up to the program.
  XSendEvent(display_, target_, False, NoEventMask, &event);
  XSync(display_, False);
}
