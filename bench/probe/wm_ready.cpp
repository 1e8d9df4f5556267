// bench_probe wm-ready: waits until a window manager has announced itself on
// the root window (_NET_SUPPORTING_WM_CHECK naming a live window) and manages
// new windows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "clock.h"
#include "commands.h"
#include "usage.h"
#include "x_errors.h"

namespace {

// A manager that has only just announced itself may still be setting up and
// can drop a map request made meanwhile, so a throw-away window is mapped and
// must come back reparented.
bool WmManages(Display* display, int wait_ms) {
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  attributes.event_mask = StructureNotifyMask;
  const Window canary = XCreateWindow(display, root, 0, 0, 8, 8, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWEventMask, &attributes);
  XMapWindow(display, canary);
  XFlush(display);
  bool managed = false;
  const auto until = Clock::now() + std::chrono::milliseconds(wait_ms);
  while (!managed && Clock::now() < until) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ReparentNotify && event.xreparent.window == canary && event.xreparent.parent != root)
        managed = true;
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    if (!managed) poll(&connection, 1, 10);
  }
  XDestroyWindow(display, canary);
  XSync(display, False);
  return managed;
}

bool WmAnnounced(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool announced = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1) {
    const Window w = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    XWindowAttributes attributes;
    ClearXError();
    announced = XGetWindowAttributes(display, w, &attributes) && !LastXError();
  }
  if (data) XFree(data);
  return announced;
}

}  // namespace

int RunWmReady(int argc, char** argv) {
  int timeout_ms = 10000;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--timeout-ms") && i + 1 < argc)
      timeout_ms = std::atoi(argv[++i]);
    else
      Usage("unknown option for wm-ready");
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    if (Display* display = XOpenDisplay(nullptr)) {
      RecordXErrors();
      const bool ready = WmAnnounced(display) && WmManages(display, 500);
      XCloseDisplay(display);
      if (ready) return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fprintf(stderr, "bench_probe: no window manager took charge in %d ms\n", timeout_ms);
  return 1;
}
