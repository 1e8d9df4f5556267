// Looking at windows the way the window manager and a user see them. Every
// function here copes with a window that has vanished: it answers "absent"
// (nullopt, false, an empty list) instead of failing.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/types.h"
#include "harness/wait.h"
#include "harness/xsession.h"

namespace desk {

// ---- Properties --------------------------------------------------------------

struct Property {
  Atom type = None;
  int format = 0;                     // 8, 16 or 32
  std::string bytes;                  // the data when format is 8
  std::vector<std::uint32_t> values;  // the items when format is 16 or 32
};

// The whole property, or nullopt if the window or the property does not exist.
std::optional<Property> GetProperty(XSession& x, Window win, std::string_view name);
std::string AtomName(XSession& x, Atom atom);
// Replaces the window's property `name` with `bytes` (format 8, of type
// `type`), the way xrdb writes RESOURCE_MANAGER on the root or a settings
// daemon its settings. Returns once the server has it; false if it failed.
bool SetProperty(XSession& x, Window win, std::string_view name, std::string_view type, std::string_view bytes);

// ---- Windows -----------------------------------------------------------------

bool WindowExists(XSession& x, Window win);
bool WindowViewable(XSession& x, Window win);

// Position of the window's own top-left pixel in root coordinates and its size
// (without border or window-manager frame).
std::optional<Rect> RootGeometry(XSession& x, Window win);

// _NET_CLIENT_LIST: managed client windows in the order they were mapped.
// Without a window manager: the root's viewable children.
std::vector<Window> ClientList(XSession& x);
// _NET_CLIENT_LIST_STACKING, bottom to top. Without a window manager: the
// root's viewable children, bottom to top.
std::vector<Window> StackingOrder(XSession& x);

// Viewable top-level windows whose _NET_WM_PID is `pid`, in mapping order:
// managed clients, and override-redirect windows (which no WM manages).
std::vector<Window> WindowsOfPid(XSession& x, pid_t pid);

// A viewable top-level window titled exactly `title` (_NET_WM_NAME or WM_NAME);
// None if none appears within `timeout`.
Window FindWindowByTitle(XSession& x, std::string_view title, Duration timeout = kDefaultTimeout);

// _NET_WM_NAME (UTF-8).
std::optional<std::string> WindowTitle(XSession& x, Window win);
// WM_NAME, converted to UTF-8.
std::optional<std::string> WmName(XSession& x, Window win);

struct WmClassHint {
  std::string instance;  // res_name
  std::string klass;     // res_class
};
std::optional<WmClassHint> WmClass(XSession& x, Window win);

// Names of the atoms in _NET_WM_STATE, e.g. "_NET_WM_STATE_ABOVE".
std::vector<std::string> NetWmState(XSession& x, Window win);
bool HasNetWmState(XSession& x, Window win, std::string_view state);
// Asks the window manager to add or remove a _NET_WM_STATE_* state, the way a
// pager or the application would (a client message to the root).
void RequestNetWmState(XSession& x, Window win, std::string_view state, bool on);

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // row by row, 0xAARRGGBB
};
// Every icon in _NET_WM_ICON, in the order stored; empty if none.
std::vector<Icon> NetWmIcon(XSession& x, Window win);

// _NET_ACTIVE_WINDOW; without a window manager, the input focus.
Window ActiveWindow(XSession& x);
// Asks the window manager to activate (raise and focus) the window, as a
// taskbar click would.
void Activate(XSession& x, Window win);
// Raises the window (through the window manager, which gets a ConfigureRequest).
void Raise(XSession& x, Window win);

// ---- Shapes ------------------------------------------------------------------

// The window's shape as rectangles in window coordinates (XShapeGetRectangles).
// A window that was never shaped reports one rectangle covering it; an empty
// input shape (clicks pass through everywhere) is an empty list.
std::optional<std::vector<Rect>> BoundingShape(XSession& x, Window win);
std::optional<std::vector<Rect>> InputShape(XSession& x, Window win);
// Whether a bounding shape has been set on the window.
bool IsShaped(XSession& x, Window win);

// A shape as a bitmap over [0, width) x [0, height), for asking which pixels it
// covers; parts of rectangles outside that area are dropped.
class ShapeMask {
 public:
  ShapeMask(const std::vector<Rect>& rects, int width, int height);
  bool Contains(int x, int y) const;  // false outside the area
  bool Contains(Point p) const { return Contains(p.x, p.y); }
  long Area() const;  // pixels covered
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> bits_;
};

// ---- Windows of the harness's own ---------------------------------------------

// An ordinary top-level window filled with `colour`, its client area at exactly
// `where` in root coordinates (the frame goes around it), managed by the window
// manager like any application window. Returns once it is viewable (and in the
// client list); throws std::runtime_error if that does not happen.
Window CreatePlainWindow(XSession& x, Rect where, Rgb colour, std::string_view title = "plain window");

// Returns once the window manager has handled everything that reached it
// before the call (it answers a frame-extents request, which it handles in
// turn with the rest). True at once without a window manager; false if it does
// not answer within `timeout`.
bool SyncWithWindowManager(XSession& x, Duration timeout = kDefaultTimeout);

// Whether no client holds the pointer grabbed (a window manager's move or
// resize does, until it ends): a grab of our own succeeds and is let go.
bool PointerFree(XSession& x);

// The next event of `type` (ButtonPress, KeyPress, ...) for `win` on the
// harness's own connection, which must have selected it (XSelectInput).
std::optional<XEvent> WaitForEvent(XSession& x, Window win, int type, Duration timeout = kDefaultTimeout);

// ---- Pointer -------------------------------------------------------------------

// Where the user sees the pointer. Under mutter that is its seat's, the
// host's pointer, which no X client can move: a program's warp moves
// XWayland's pointer alone, until the seat's next motion brings it back.
Point PointerPosition(XSession& x);

}  // namespace desk
