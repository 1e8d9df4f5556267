#pragma once
// What the Wayland sessions ask of their XWayland. Its X errors (a window gone
// meanwhile) are ignored: the harness's error handler is for its own session.
#include <X11/Xlib.h>

#include <optional>

#include "harness/types.h"

namespace guides {

int IgnoreXErrors(Display*, XErrorEvent*);
// A 32-bit CARDINAL property of one value.
std::optional<long> CardinalProperty(Display* d, Window w, const char* name);
// The window's place on its root and its size; none where it is gone.
std::optional<desk::Rect> RootGeometry(Display* d, Window w);

}  // namespace guides
