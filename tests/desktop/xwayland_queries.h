#pragma once
// What the Wayland sessions ask of their XWayland. Its X errors (a window gone
// meanwhile) are ignored: the harness's error handler is for its own session.
#include <X11/Xlib.h>

#include <sys/types.h>

#include <optional>

#include "harness/types.h"

namespace guides {

int IgnoreXErrors(Display*, XErrorEvent*);
// A 32-bit CARDINAL property of one value.
std::optional<long> CardinalProperty(Display* d, Window w, const char* name);
// The window's place on its root and its size; none where it is gone.
std::optional<desk::Rect> RootGeometry(Display* d, Window w);
// The viewable window of process `pid`, once it shows (None after a start's
// time). Under a manager that frames each window in a top-level of its own
// (Weston), the program's window is a child of one.
enum class Framing { kTopLevel, kInFrame };
Window WaitForWindowOf(Display* d, pid_t pid, Framing framing);

}  // namespace guides
