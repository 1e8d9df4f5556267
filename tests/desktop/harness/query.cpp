/*
 * Reads and changes window state over the harness's X connection and turns the answers into plain
 * C++ values. Requests that can hit a vanished window run under an ErrorTrap, so an X error
 * becomes an absent answer. Typed readers such as WindowTitle, WmClass and NetWmIcon go through
 * GetProperty and check format, and where it matters type, before decoding. Window lists come from
 * the window manager's root properties when there is one and from the root's children otherwise;
 * searches by pid or title poll or filter those lists. Requests to the window manager go through
 * SendToRoot and return without waiting for it to act, so callers watch for the effect.
 */
#include "harness/query.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "harness/image.h"

namespace desk {
namespace {

constexpr long kPropertyLimit = 1L << 24;  // in 32-bit units: 64 MiB, far above any real property

// The order is the server's stacking order, which the lists built on this keep when no window
// manager runs. A failed query gives an empty list.
std::vector<Window> RootChildren(XSession& x) {
  ErrorTrap trap(x);
  Window root_ret = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  if (XQueryTree(x.dpy(), x.root(), &root_ret, &parent, &children, &n) && children) {
    out.assign(children, children + n);  // bottom to top
  }
  if (children) XFree(children);
  trap.Failed();
  return out;
}

// A missing property, or one that is not made of 32-bit items, reads the same as an empty list.
std::vector<Window> WindowListProperty(XSession& x, const char* name) {
  std::vector<Window> out;
  if (auto p = GetProperty(x, x.root(), name); p && p->format == 32)
    for (auto v : p->values) out.push_back(v);
  return out;
}

std::vector<Window> ViewableRootChildren(XSession& x) {
  std::vector<Window> out;
  // A child may vanish between the tree query and this check; WindowViewable then says false and
  // it is left out.
  for (Window w : RootChildren(x))
    if (WindowViewable(x, w)) out.push_back(w);
  return out;
}

bool IsOverrideRedirect(XSession& x, Window win) {
  ErrorTrap trap(x);
  XWindowAttributes a;
  Status ok = XGetWindowAttributes(x.dpy(), win, &a);
  // The attributes are filled in only when the call succeeds, so the flag must be tested last.
  return !trap.Failed() && ok && a.override_redirect;
}

// Every top-level window a user could see: the managed clients, plus
// override-redirect windows (menus, tooltips, or a program bypassing the WM).
std::vector<Window> TopLevels(XSession& x) {
  if (!x.has_window_manager()) return ViewableRootChildren(x);
  // Clients come from the property because a window manager that adds frames makes the frames, not
  // the clients, children of the root. Root children are then scanned just for override-redirect
  // windows, and the find keeps one that is also listed as a client from appearing twice. Unmapped
  // ones may be included here, so callers test WindowViewable themselves.
  std::vector<Window> out = ClientList(x);
  for (Window w : RootChildren(x))
    if (IsOverrideRedirect(x, w) && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  return out;
}

// Gives nullopt for a window that sets no pid, which compares unequal to any pid in WindowsOfPid.
std::optional<pid_t> WindowPid(XSession& x, Window win) {
  auto p = GetProperty(x, win, "_NET_WM_PID");
  if (!p || p->format != 32 || p->values.empty()) return std::nullopt;
  return static_cast<pid_t>(p->values[0]);
}

// The message names `win` as its subject but is delivered to the root, where the window manager
// listens. The substructure masks select the clients that receive it; with an empty mask it would
// go to the root's creator instead of the window manager.
void SendToRoot(XSession& x, Window win, const char* message, long d0, long d1, long d2, long d3 = 0, long d4 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = win;
  e.xclient.message_type = x.atom(message);
  e.xclient.format = 32;
  e.xclient.data.l[0] = d0;
  e.xclient.data.l[1] = d1;
  e.xclient.data.l[2] = d2;
  e.xclient.data.l[3] = d3;
  e.xclient.data.l[4] = d4;
  ErrorTrap trap(x);
  XSendEvent(x.dpy(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  trap.Failed();
}

std::optional<std::vector<Rect>> Shape(XSession& x, Window win, int kind) {
  ErrorTrap trap(x);
  int count = 0, ordering = 0;
  XRectangle* r = XShapeGetRectangles(x.dpy(), win, kind, &count, &ordering);
  std::vector<Rect> out;
  for (int i = 0; r && i < count; ++i) out.push_back({r[i].x, r[i].y, r[i].width, r[i].height});
  if (r) XFree(r);
  // A null array alone does not mean failure: an empty shape has no rectangles either. The trap
  // tells the two apart, giving nullopt for an error and an empty list for an empty shape.
  if (trap.Failed()) return std::nullopt;
  return out;
}

// Packs a colour by the default visual's channel masks. With a red mask of 0xF800 the shift is 11
// and the width 5 bits, so red 200 becomes 200 >> 3 = 25, then 25 << 11 = 0xC800. An 8-bit channel
// keeps its value, and a wider one is scaled by shifting left.
unsigned long PixelFor(XSession& x, Rgb c) {
  Visual* v = DefaultVisual(x.dpy(), DefaultScreen(x.dpy()));
  auto place = [](unsigned long mask, std::uint8_t value) -> unsigned long {
    // __builtin_ctzl is undefined for zero, so an empty mask has to leave early.
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    int bits = __builtin_popcountl(mask);
    unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
  };
  return place(v->red_mask, c.r) | place(v->green_mask, c.g) | place(v->blue_mask, c.b);
}

}  // namespace

std::optional<Property> GetProperty(XSession& x, Window win, std::string_view name) {
  ErrorTrap trap(x);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // AnyPropertyType fetches the data whatever its type; the type is handed back so that callers
  // can judge it.
  int status = XGetWindowProperty(x.dpy(), win, x.atom(name), 0, kPropertyLimit, False, AnyPropertyType, &type, &format,
                                  &count, &after, &data);
  // Asking for a property the window lacks is no X error: the call returns Success with type None,
  // hence the third test.
  const bool failed = trap.Failed() || status != Success || type == None;
  std::optional<Property> out;
  if (!failed) {
    Property p;
    p.type = type;
    p.format = format;
    if (format == 8) {
      p.bytes.assign(reinterpret_cast<const char*>(data), count);
    } else if (format == 16) {
      // Xlib hands 16-bit items over as shorts...
      auto* s = reinterpret_cast<const unsigned short*>(data);
      p.values.assign(s, s + count);
    } else if (format == 32) {
      // ...and 32-bit items as longs, 64 bits wide here, possibly sign-extended.
      auto* l = reinterpret_cast<const unsigned long*>(data);
      // The mask drops sign extension: an opaque black icon pixel arriving as 0xFFFFFFFFFF000000
      // is stored as 0xFF000000.
      for (unsigned long i = 0; i < count; ++i) p.values.push_back(static_cast<std::uint32_t>(l[i] & 0xffffffffUL));
    }
    out = std::move(p);
  }
  // Xlib may allocate a buffer even for a property with no items, so freeing depends on the
  // pointer and not on the count.
  if (data) XFree(data);
  return out;
}

// An atom the server does not know gives an empty string.
std::string AtomName(XSession& x, Atom atom) {
  ErrorTrap trap(x);
  char* name = XGetAtomName(x.dpy(), atom);
  std::string out = name ? name : "";
  if (name) XFree(name);
  trap.Failed();
  return out;
}

bool SetProperty(XSession& x, Window win, std::string_view name, std::string_view type, std::string_view bytes) {
  ErrorTrap trap(x);
  XChangeProperty(x.dpy(), win, x.atom(name), x.atom(type), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // XChangeProperty has no reply, so a bad window shows up only as an X error caught by the trap.
  return !trap.Failed();
}

bool WindowExists(XSession& x, Window win) {
  if (win == None) return false;
  ErrorTrap trap(x);
  XWindowAttributes a;
  Status ok = XGetWindowAttributes(x.dpy(), win, &a);
  return !trap.Failed() && ok;
}

// IsViewable requires the ancestors to be mapped too, so a mapped client inside an unmapped frame
// does not count.
bool WindowViewable(XSession& x, Window win) {
  if (win == None) return false;
  ErrorTrap trap(x);
  XWindowAttributes a;
  Status ok = XGetWindowAttributes(x.dpy(), win, &a);
  return !trap.Failed() && ok && a.map_state == IsViewable;
}

std::optional<Rect> RootGeometry(XSession& x, Window win) {
  if (win == None) return std::nullopt;
  ErrorTrap trap(x);
  XWindowAttributes a;
  Status ok = XGetWindowAttributes(x.dpy(), win, &a);
  int rx = 0, ry = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a frame, so the window's
  // own origin is translated instead. A client at (5, 30) in a borderless frame at (100, 200)
  // comes out as (105, 230).
  Bool same = ok ? XTranslateCoordinates(x.dpy(), win, x.root(), 0, 0, &rx, &ry, &child) : False;
  if (trap.Failed() || !ok || !same) return std::nullopt;
  return Rect{rx, ry, a.width, a.height};
}

std::vector<Window> ClientList(XSession& x) {
  if (!x.has_window_manager()) return ViewableRootChildren(x);
  return WindowListProperty(x, "_NET_CLIENT_LIST");
}

std::vector<Window> StackingOrder(XSession& x) {
  if (!x.has_window_manager()) return ViewableRootChildren(x);
  return WindowListProperty(x, "_NET_CLIENT_LIST_STACKING");
}

std::vector<Window> WindowsOfPid(XSession& x, pid_t pid) {
  std::vector<Window> out;
  for (Window w : TopLevels(x))
    if (WindowPid(x, w) == pid && WindowViewable(x, w)) out.push_back(w);
  return out;
}

// The list is fetched anew on each try, so a window that is mapped or retitled during the wait is
// still found. An absent title is nullopt and matches nothing, not even an empty `title`.
Window FindWindowByTitle(XSession& x, std::string_view title, Duration timeout) {
  Window found = None;
  WaitUntil(
      [&] {
        for (Window w : TopLevels(x)) {
          if (!WindowViewable(x, w)) continue;
          if (WindowTitle(x, w) == title || WmName(x, w) == title) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

std::optional<std::string> WindowTitle(XSession& x, Window win) {
  auto p = GetProperty(x, win, "_NET_WM_NAME");
  // Only UTF8_STRING is accepted, since the bytes are returned unconverted.
  if (!p || p->format != 8 || p->type != x.atom("UTF8_STRING")) return std::nullopt;
  return p->bytes;
}

std::optional<std::string> WmName(XSession& x, Window win) {
  auto p = GetProperty(x, win, "WM_NAME");
  if (!p || p->format != 8) return std::nullopt;
  if (p->type == x.atom("UTF8_STRING")) return p->bytes;
  if (p->type == XA_STRING) {  // ISO 8859-1
    std::string out;
    for (unsigned char c : p->bytes) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // Code points 0x80 to 0xFF take two bytes in UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80
        // | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  // COMPOUND_TEXT and the like: let Xlib convert.
  XTextProperty tp{};
  // Xlib wants a mutable pointer; it borrows the buffer of `p`, which outlives the conversion.
  tp.value = reinterpret_cast<unsigned char*>(p->bytes.data());
  tp.encoding = p->type;
  tp.format = 8;
  tp.nitems = p->bytes.size();
  char** list = nullptr;
  int n = 0;
  std::optional<std::string> out;
  // Negative results are errors, while a positive one counts characters that could not be
  // converted, so such a title is still used. Just the first string of the list is taken.
  if (Xutf8TextPropertyToTextList(x.dpy(), &tp, &list, &n) >= Success && list && n > 0) out = list[0];
  if (list) XFreeStringList(list);
  return out;
}

// The property holds two NUL-terminated strings: "desk-plain\0DeskPlain\0" splits into instance
// "desk-plain" and klass "DeskPlain". With no NUL at all, the whole value becomes the instance and
// klass stays empty.
std::optional<WmClassHint> WmClass(XSession& x, Window win) {
  auto p = GetProperty(x, win, "WM_CLASS");
  if (!p || p->format != 8) return std::nullopt;
  WmClassHint h;
  auto nul = p->bytes.find('\0');
  h.instance = p->bytes.substr(0, nul);
  if (nul != std::string::npos) {
    auto rest = p->bytes.substr(nul + 1);
    h.klass = rest.substr(0, rest.find('\0'));
  }
  return h;
}

std::vector<std::string> NetWmState(XSession& x, Window win) {
  std::vector<std::string> out;
  if (auto p = GetProperty(x, win, "_NET_WM_STATE"); p && p->format == 32)
    for (auto a : p->values) out.push_back(AtomName(x, a));
  return out;
}

// False also when the window is gone or has no state property, so it does not prove that the
// window still exists.
bool HasNetWmState(XSession& x, Window win, std::string_view state) {
  auto all = NetWmState(x, win);
  return std::find(all.begin(), all.end(), state) != all.end();
}

void RequestNetWmState(XSession& x, Window win, std::string_view state, bool on) {
  // data: action (0 remove, 1 add), first property, second property, source (1 = application)
  SendToRoot(x, win, "_NET_WM_STATE", on ? 1 : 0, static_cast<long>(x.atom(state)), 0, 1);
}

// Icons are packed one after another as width, height, then width * height pixels. For 2, 2, four
// pixels, 1, 1, one pixel, the first step checks 4 <= 9 - 0 - 2 and moves `i` to 6, the second
// checks 1 <= 9 - 6 - 2 and moves it to 9, which ends the loop.
std::vector<Icon> NetWmIcon(XSession& x, Window win) {
  std::vector<Icon> out;
  auto p = GetProperty(x, win, "_NET_WM_ICON");
  if (!p || p->format != 32) return out;
  const auto& v = p->values;
  std::size_t i = 0;
  while (i + 2 <= v.size()) {
    // 64-bit so that the product of two 32-bit sizes cannot wrap and slip past the bounds check.
    // The loop condition likewise keeps the subtraction in that check from going below zero.
    const std::uint64_t w = v[i], h = v[i + 1];
    if (w == 0 || h == 0 || w * h > v.size() - i - 2) break;  // malformed: stop at what is sound
    Icon icon;
    icon.width = static_cast<int>(w);
    icon.height = static_cast<int>(h);
    icon.argb.assign(v.begin() + static_cast<long>(i + 2), v.begin() + static_cast<long>(i + 2 + w * h));
    out.push_back(std::move(icon));
    i += 2 + w * h;
  }
  return out;
}

Window ActiveWindow(XSession& x) {
  if (x.has_window_manager()) {
    auto p = GetProperty(x, x.root(), "_NET_ACTIVE_WINDOW");
    return p && p->format == 32 && !p->values.empty() ? p->values[0] : None;
  }
  ErrorTrap trap(x);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x.dpy(), &focus, &revert);
  trap.Failed();
  // PointerRoot means that the focus follows the pointer; it is a special value and not a window
  // id.
  return focus == PointerRoot ? None : focus;
}

void Activate(XSession& x, Window win) {
  if (x.has_window_manager()) {
    // data: source (2 = pager, i.e. the user asked), timestamp, requestor's active window
    SendToRoot(x, win, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
    return;
  }
  ErrorTrap trap(x);
  XRaiseWindow(x.dpy(), win);
  // The server refuses focus for a window that is not viewable; the trap absorbs that error, so
  // the caller sees no failure.
  XSetInputFocus(x.dpy(), win, RevertToParent, CurrentTime);
  trap.Failed();
}

void Raise(XSession& x, Window win) {
  ErrorTrap trap(x);
  XRaiseWindow(x.dpy(), win);
  trap.Failed();
}

std::optional<std::vector<Rect>> BoundingShape(XSession& x, Window win) { return Shape(x, win, ShapeBounding); }
std::optional<std::vector<Rect>> InputShape(XSession& x, Window win) { return Shape(x, win, ShapeInput); }

bool IsShaped(XSession& x, Window win) {
  ErrorTrap trap(x);
  Bool b_shaped = False, c_shaped = False;
  int bx, by, cx, cy;
  unsigned int bw, bh, cw, ch;
  // The clip shape's results are demanded by the call but ignored; only the bounding flag decides.
  Status ok = XShapeQueryExtents(x.dpy(), win, &b_shaped, &bx, &by, &bw, &bh, &c_shaped, &cx, &cy, &cw, &ch);
  return !trap.Failed() && ok && b_shaped;
}

// The size of `bits_` is computed from the clamped members, so `width_` and `height_` must stay
// declared before it. A negative size gives an empty mask.
ShapeMask::ShapeMask(const std::vector<Rect>& rects, int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bits_(static_cast<std::size_t>(width_) * height_) {
  for (const Rect& r : rects) {
    // Clipping keeps the indices inside the bitmap: with width_ 4, a rectangle at x = -2 of width
    // 5 covers columns 0 to 2. One wholly outside leaves x0 >= x1 and sets nothing.
    const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, width_);
    const int y0 = std::max(r.y, 0), y1 = std::min(r.y + r.height, height_);
    for (int y = y0; y < y1; ++y)
      for (int xx = x0; xx < x1; ++xx) bits_[static_cast<std::size_t>(y) * width_ + xx] = 1;
  }
}

bool ShapeMask::Contains(int x, int y) const {
  // Needed before indexing, as x = -1 in row 1 would otherwise read the last pixel of row 0.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return bits_[static_cast<std::size_t>(y) * width_ + x] != 0;
}

// Each covered pixel is stored as exactly 1 however many rectangles overlap there, so overlaps
// count once.
long ShapeMask::Area() const { return std::count(bits_.begin(), bits_.end(), 1); }

// Hints and properties are set before the window is mapped, because the window manager reads them
// when it takes the window on. Setting them later could place or classify the window wrongly at
// first.
Window CreatePlainWindow(XSession& x, Rect where, Rgb colour, std::string_view title) {
  Display* d = x.dpy();
  XSetWindowAttributes a{};
  a.background_pixel = PixelFor(x, colour);
  a.border_pixel = 0;
  Window w = XCreateWindow(d, x.root(), where.x, where.y, static_cast<unsigned>(where.width),
                           static_cast<unsigned>(where.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWBorderPixel, &a);

  // StaticGravity: the requested position is the client area's, not the frame's.
  XSizeHints* size = XAllocSizeHints();
  // The US flags mark position and size as chosen by the user, which asks the window manager to
  // keep them and not place the window itself.
  size->flags = USPosition | USSize | PWinGravity;
  size->x = where.x;
  size->y = where.y;
  size->width = where.width;
  size->height = where.height;
  size->win_gravity = StaticGravity;
  XSetWMNormalHints(d, w, size);
  XFree(size);

  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint | StateHint;
  // Tells the window manager that this window expects to be given the keyboard focus.
  hints->input = True;
  hints->initial_state = NormalState;
  XSetWMHints(d, w, hints);
  XFree(hints);

  // The title in UTF-8 under both names, as toolkits set it.
  std::string t(title);
  for (const char* name : {"WM_NAME", "_NET_WM_NAME"})
    XChangeProperty(d, w, x.atom(name), x.atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
  static const char kClass[] = "desk-plain\0DeskPlain";
  // sizeof counts the literal's closing NUL, so both strings go out terminated: 10 + 1 + 9 + 1 =
  // 21 bytes.
  XChangeProperty(d, w, XA_WM_CLASS, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(kClass),
                  sizeof kClass);
  // A long, since Xlib reads format 32 data as an array of longs; an int here would be read past
  // its end. The window type below is a long for the same reason.
  long pid = getpid();
  XChangeProperty(d, w, x.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                  1);
  long type = static_cast<long>(x.atom("_NET_WM_WINDOW_TYPE_NORMAL"));
  XChangeProperty(d, w, x.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  XMapWindow(d, w);
  XSync(d, False);

  const bool up = WaitUntil(
      [&] {
        if (!WindowViewable(x, w)) return false;
        if (!x.has_window_manager()) return true;
        // Becoming viewable and being listed are separate steps, and functions that start from
        // ClientList would miss the window until the second has happened.
        auto clients = ClientList(x);
        return std::find(clients.begin(), clients.end(), w) != clients.end();
      },
      kStartTimeout);
  if (!up) throw std::runtime_error("plain window \"" + t + "\" did not become viewable and managed");
  // A nested compositor shows it, and passes it the pointer, a while later.
  if (!WaitUntil([&] { return ShownAsDrawn(x, w); }, kStartTimeout))
    throw std::runtime_error("plain window \"" + t + "\" did not show");
  return w;
}

// Relies on the window manager answering frame-extents requests for windows not yet mapped. The
// mere presence of the property is the answer; its values are not looked at.
bool SyncWithWindowManager(XSession& x, Duration timeout) {
  if (!x.has_window_manager()) return true;
  // A fresh unmapped window each time, so the answer cannot be an old one.
  XSetWindowAttributes a{};
  Window ping = XCreateWindow(x.dpy(), x.root(), 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, 0, &a);
  XSync(x.dpy(), False);
  SendToRoot(x, ping, "_NET_REQUEST_FRAME_EXTENTS", 0, 0, 0);
  const bool answered =
      WaitUntil([&] { return GetProperty(x, ping, "_NET_FRAME_EXTENTS").has_value(); }, timeout, Duration(1));
  // Reached on a timeout as well, so the probe window does not pile up over repeated calls.
  XDestroyWindow(x.dpy(), ping);
  XSync(x.dpy(), False);
  return answered;
}

std::optional<XEvent> WaitForEvent(XSession& x, Window win, int type, Duration timeout) {
  std::optional<XEvent> got;
  WaitUntil(
      [&] {
        // Brings pending events into Xlib's queue; False keeps those already there, where True
        // would discard them.
        XSync(x.dpy(), False);
        XEvent e;
        // Takes just the matching event out of the queue and leaves the others for later calls. An
        // event that arrived before this call also counts, so a stale one can satisfy the wait.
        if (XCheckTypedWindowEvent(x.dpy(), win, type, &e)) got = e;
        return got.has_value();
      },
      timeout);
  return got;
}

Point PointerPosition(XSession& x) {
  Window root_ret = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(x.host_dpy(), x.host_root(), &root_ret, &child, &rx, &ry, &wx, &wy, &mask);
  return {rx, ry};
}

// The probe briefly holds the grab itself. It asks for no events and uses asynchronous modes, so
// input processing is not frozen meanwhile.
bool PointerFree(XSession& x) {
  const int status = XGrabPointer(x.dpy(), x.root(), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (status == GrabSuccess) XUngrabPointer(x.dpy(), CurrentTime);
  // Makes sure the server has dropped our grab before returning, so that input injected next is
  // not caught by it.
  XSync(x.dpy(), False);
  return status == GrabSuccess;
}

}  // namespace desk
