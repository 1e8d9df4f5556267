#pragma once
// Inside the platform only: the X connection the toolkit holds, for what the
// toolkit has no word for.
#include <xcb/xcb.h>

// The toolkit's connection to the X server; null on a platform without one.
xcb_connection_t* XConnection();

// The atom of `name`; XCB_ATOM_NONE where it cannot be had (or, with
// only_if_exists, where no client has made it yet).
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool only_if_exists = false);

// The number of the screen the toolkit runs on (the N of DISPLAY's ":0.N"),
// and that screen's root window.
int ScreenNumber();
xcb_window_t RootWindow(xcb_connection_t* c);

// Where the pointer is on the root, and whether the left button is down, as
// the server has them now (not as the event being handled had them).
struct PointerState {
  int x = 0, y = 0;
  bool left_down = false;
};
bool QueryPointer(xcb_connection_t* c, PointerState& state);

// Whether a window manager manages the toolkit's screen now (it owns the
// screen's WM_S<n>): a manager that died leaves its _NET_SUPPORTED behind.
bool WindowManagerRuns(xcb_connection_t* c);

// Hands the pointer to the window manager and asks it to move `window` from
// the pointer's place (x, y) on the root, with the left button held
// (_NET_WM_MOVERESIZE).
void StartWindowManagerMove(xcb_connection_t* c, xcb_window_t window, int x, int y);
