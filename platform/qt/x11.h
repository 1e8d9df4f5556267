#pragma once
// Inside the platform only: the X connection the toolkit holds, for what the
// toolkit has no word for.
#include <xcb/xcb.h>

#include <array>
#include <cstdint>

// The toolkit's connection to the X server; null on a platform without one.
xcb_connection_t* XConnection();

// The atom of `name`; XCB_ATOM_NONE where it cannot be had (or, with
// only_if_exists, where no client has made it yet).
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool only_if_exists = false);

// The number of the screen the toolkit runs on (the N of DISPLAY's ":0.N"),
// that screen (the last one where the display has fewer), and its root window.
int ScreenNumber();
xcb_screen_t* ToolkitScreen(xcb_connection_t* c);
xcb_window_t RootWindow(xcb_connection_t* c);

// Whether a client owns the toolkit screen's selection `prefix`<n> now
// ("WM_S", "_NET_WM_CM_S"): how a manager of that screen says that it runs.
bool ScreenSelectionOwned(xcb_connection_t* c, const char* prefix);

// Where the pointer is on the root, and whether the left button is down, as
// the server has them now (not as the event being handled had them).
struct PointerState {
  int x = 0, y = 0;
  bool left_down = false;
};
bool QueryPointer(xcb_connection_t* c, PointerState& state);

// Whether a window manager manages the toolkit's screen now (it owns the
// screen's WM_S<n>): a manager that died leaves its _NET_SUPPORTED behind.
inline bool WindowManagerRuns(xcb_connection_t* c) { return ScreenSelectionOwned(c, "WM_S"); }

// Hands the pointer to the window manager and asks it to move `window` from
// the pointer's place (x, y) on the root, with the left button held
// (_NET_WM_MOVERESIZE).
void StartWindowManagerMove(xcb_connection_t* c, xcb_window_t window, int x, int y);

// A client message to the window manager about `window` (sent to the root,
// as the window managers' conventions have it).
void SendToWindowManager(xcb_connection_t* c, xcb_window_t window, const char* type, std::array<uint32_t, 5> data);

// Ends a move of `window` that the window manager runs (_NET_WM_MOVERESIZE_CANCEL).
void CancelWindowManagerMove(xcb_connection_t* c, xcb_window_t window);

// A new unmapped window of ours whose _NET_FRAME_EXTENTS the window manager
// is asked to set: it answers once it has handled everything that reached it
// before. The caller destroys the window.
xcb_window_t AskWindowManagerToAnswer(xcb_connection_t* c);
bool WindowManagerAnswered(xcb_connection_t* c, xcb_window_t probe);

// Whether another client holds the pointer grabbed now (a grab of our own
// succeeds where none does, and is let go at once).
bool PointerHeldElsewhere(xcb_connection_t* c);

// Where `window`'s top-left corner is on the root now, as the server has it.
bool WindowOnRoot(xcb_connection_t* c, xcb_window_t window, int& x, int& y);

// Asks for a top-level `window` at (x, y) on the root, past the toolkit.
void MoveWindowOnRoot(xcb_connection_t* c, xcb_window_t window, int x, int y);

// Asks for a top-level `window` at (x, y) on the root and `width` x `height`,
// as the toolkit's own request for that geometry carries it, past the toolkit.
void PlaceWindowOnRoot(xcb_connection_t* c, xcb_window_t window, int x, int y, int width, int height);

// Asks for a top-level `window` at `width` x `height`, wherever it stands: the
// request carries no place, so a window manager's own place for the window
// (one kept on the screen) is left as it is.
void ResizeWindowOnRoot(xcb_connection_t* c, xcb_window_t window, int width, int height);

// Takes the pointer for `window` until xcb_ungrab_pointer, its events still
// going to our windows; false where another client holds it.
bool HoldPointer(xcb_connection_t* c, xcb_window_t window);
