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
