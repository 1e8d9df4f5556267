#include "harness/input.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "harness/query.h"

namespace desk {
namespace {

void Flush(XSession& x) { XSync(x.host_dpy(), False); }

// Under a nested compositor the input reaches the programs' X server through
// the compositor's seat, a frame or more after the host has it. Waits until
// that server's pointer has the host's place and buttons, or its keyboard the
// key's state. Where the pointer is over none of its windows, or none of them
// has the focus, it never hears of them, and the wait ends after the patience.
constexpr Duration kNestedPointerPatience{150}, kNestedKeyPatience{1000};

struct PointerState {
  Point at;
  unsigned int buttons = 0;
  bool operator==(const PointerState&) const = default;
};

PointerState PointerOn(Display* d) {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {{rx, ry}, mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)};
}

// Whether XWayland hears of the pointer at the host's place: a button is held
// (the press's window keeps the pointer), or one of its windows that shows
// lies there within its shapes. mutter gives what lies on a see-through part
// to what lies beneath, and its own screen-wide input-only window at the
// bottom of XWayland's stack shows nothing, so hears nothing.
bool ProgramsHearPointer(XSession& x, const PointerState& host) {
  if (host.buttons != 0) return true;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x.dpy(), x.root(), &root, &parent, &children, &n)) return false;
  const std::vector<Window> stack(children, children + n);
  if (children) XFree(children);
  auto within = [](const std::optional<std::vector<Rect>>& shape, Point p) {
    return shape && std::any_of(shape->begin(), shape->end(), [&](const Rect& r) { return r.Contains(p); });
  };
  // From the top down.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    ErrorTrap trap(x);
    XWindowAttributes a{};
    const bool known = XGetWindowAttributes(x.dpy(), *it, &a) && !trap.Failed();
    if (!known || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    const Point inside{host.at.x - a.x - a.border_width, host.at.y - a.y - a.border_width};
    if (!Rect{0, 0, a.width, a.height}.Contains(inside)) continue;
    if (within(BoundingShape(x, *it), inside) && within(InputShape(x, *it), inside)) return true;
  }
  return false;
}

// `before` is XWayland's pointer before the input. The wait also ends once
// XWayland has heard of it and its pointer has stood still a while at another
// place, a step off (MovePointer below); and, for a motion with a button
// held, once XWayland's pointer has not changed at all for twice as long as
// motions have lately taken to come, since mutter 48 leaves some motions out
// (MovePointer below).
// Returns XWayland's pointer then. A held motion is waited for 250 ms at
// least: one only late (104 ms on a machine loaded to 186) was retold, and
// the window followed the retell's step back (docs/developers.md).
constexpr Duration kNestedPointerAtRest{100}, kLeastLeftOutWait{250}, kMostSeatLag{500};

enum class Input { kMotion, kButton };

PointerState PointerReachedPrograms(XSession& x, const PointerState& before, Input input) {
  const PointerState host = PointerOn(x.host_dpy());
  // A busy machine can hold mutter up for a good part of a second.
  const Duration patience = ProgramsHearPointer(x, host) ? kDefaultTimeout : kNestedPointerPatience;
  const Duration left_out = std::max(kLeastLeftOutWait, 2 * x.seat_lag());
  const auto sent = std::chrono::steady_clock::now();
  PointerState last = before;
  auto last_change = sent;
  WaitUntil(
      [&] {
        const PointerState now = PointerOn(x.dpy());
        if (now != last) {
          // The lag decays slowly, so that one quick motion on a busy machine does not undo it.
          const Duration took = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - sent);
          if (last == before && input == Input::kMotion)
            x.set_seat_lag(std::min(kMostSeatLag, std::max(took, x.seat_lag() - (x.seat_lag() - took) / 8)));
          last = now;
          last_change = std::chrono::steady_clock::now();
        }
        if (now == host) return true;
        const Duration still = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - last_change);
        return last != before ? still >= kNestedPointerAtRest
                              : input == Input::kMotion && host.buttons != 0 && still >= left_out;
      },
      patience, Duration(2));
  return PointerOn(x.dpy());
}

// One motion of the host's pointer, through the compositor's seat where there
// is one. Between two places XWayland does not hear, nothing reaches it.
PointerState SeatMotion(XSession& x, Point to) {
  const bool nested = x.nested();
  const PointerState before = nested ? PointerOn(x.dpy()) : PointerState{};
  const bool heard_before = nested && ProgramsHearPointer(x, PointerOn(x.host_dpy()));
  XTestFakeMotionEvent(x.host_dpy(), -1, to.x, to.y, CurrentTime);
  Flush(x);
  if (!nested) return {to};
  if (!heard_before && !ProgramsHearPointer(x, PointerOn(x.host_dpy()))) return before;
  return PointerReachedPrograms(x, before, Input::kMotion);
}

int Sign(int v) { return (v > 0) - (v < 0); }

bool KeyDownOn(Display* d, KeyCode code) {
  char keys[32] = {};
  XQueryKeymap(d, keys);
  return keys[code / 8] & (1 << (code % 8));
}

void KeyReachedPrograms(XSession& x, KeyCode code, bool down) {
  if (!x.nested()) return;
  WaitUntil([&] { return KeyDownOn(x.dpy(), code) == down; }, kNestedKeyPatience, Duration(2));
}

struct KeyChoice {
  KeyCode code = 0;
  bool shift = false;
};

// The server's core keyboard map, read fresh each time (it can change while
// the session runs, not least by us).
class Keymap {
 public:
  explicit Keymap(XSession& x) : dpy_(x.host_dpy()) {
    XDisplayKeycodes(dpy_, &min_, &max_);
    KeySym* s = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(min_), max_ - min_ + 1, &per_);
    if (s) {
      syms_.assign(s, s + static_cast<std::size_t>(max_ - min_ + 1) * per_);
      XFree(s);
    }
  }

  KeySym At(int code, int index) const {
    if (code < min_ || code > max_ || index >= per_) return NoSymbol;
    return syms_[static_cast<std::size_t>(code - min_) * per_ + index];
  }

  // A key producing `sym` unshifted beats one producing it with Shift.
  std::optional<KeyChoice> Find(KeySym sym) const {
    for (int index : {0, 1})
      for (int code = min_; code <= max_; ++code)
        if (At(code, index) == sym) return KeyChoice{static_cast<KeyCode>(code), index == 1};
    return std::nullopt;
  }

  std::optional<KeyCode> Unused() const {
    // From the top: the low keycodes are the ones real keyboards have.
    for (int code = max_; code >= min_; --code) {
      bool empty = true;
      for (int i = 0; i < per_ && empty; ++i) empty = At(code, i) == NoSymbol;
      if (empty) return static_cast<KeyCode>(code);
    }
    return std::nullopt;
  }

 private:
  Display* dpy_;
  int min_ = 8, max_ = 255, per_ = 0;
  std::vector<KeySym> syms_;
};

KeyChoice KeyFor(XSession& x, KeySym sym) {
  Keymap map(x);
  if (auto k = map.Find(sym)) return *k;
  auto spare = map.Unused();
  if (!spare) throw std::runtime_error("no unused keycode left to type keysym " + std::to_string(sym));
  KeySym both[2] = {sym, sym};
  XChangeKeyboardMapping(x.host_dpy(), *spare, 2, both, 1);
  Flush(x);
  return {*spare, false};
}

void FakeKey(XSession& x, KeyCode code, bool down) {
  XTestFakeKeyEvent(x.host_dpy(), code, down ? True : False, CurrentTime);
  Flush(x);
}

std::vector<KeySym> ModifierKeys(unsigned int modifiers) {
  std::vector<KeySym> out;
  if (modifiers & ShiftMask) out.push_back(XK_Shift_L);
  if (modifiers & ControlMask) out.push_back(XK_Control_L);
  if (modifiers & Mod1Mask) out.push_back(XK_Alt_L);
  if (modifiers & Mod4Mask) out.push_back(XK_Super_L);
  return out;
}

void Tap(XSession& x, KeyChoice key, unsigned int modifiers) {
  if (key.shift) modifiers |= ShiftMask;
  std::vector<KeyCode> held;
  for (KeySym m : ModifierKeys(modifiers)) {
    KeyChoice mk = KeyFor(x, m);
    FakeKey(x, mk.code, true);
    held.push_back(mk.code);
  }
  FakeKey(x, key.code, true);
  FakeKey(x, key.code, false);
  for (auto it = held.rbegin(); it != held.rend(); ++it) FakeKey(x, *it, false);
}

std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) throw std::invalid_argument("TypeText: malformed UTF-8");
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) throw std::invalid_argument("TypeText: malformed UTF-8");
      c = (c << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      throw std::invalid_argument("TypeText: malformed UTF-8");
    out.push_back(c);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// The programs' top-level window under a place on the root, and the place on
// it; None over none of them.
XSession::SeatPointerMark MarkAt(XSession& x, Point at) {
  Window child = None;
  int wx = 0, wy = 0;
  XTranslateCoordinates(x.dpy(), x.root(), x.root(), at.x, at.y, &wx, &wy, &child);
  if (child == None) return {};
  Window unused = None;
  int ox = 0, oy = 0;
  if (!XTranslateCoordinates(x.dpy(), child, x.root(), 0, 0, &ox, &oy, &unused)) return {};
  return {child, {at.x - ox, at.y - oy}};
}

}  // namespace

// mutter 48 passes a motion on only where it changes the pointer's place on
// the window under it: a pointer that follows a window moved by the same step
// (a nudged button, or a window that follows the pointer itself) reaches
// XWayland not at all, and XWayland, which keeps its pointer where the last
// motion put it against the window's old place, gives the next press there
// (docs/developers.md). mutter 43 passes every motion on. And while a window
// moves itself under mutter, XWayland can place a motion against a window
// place one step old, and keeps its pointer that step off the seat's until
// the next motion. A real hand's next motion, a millisecond later, mends both.
// The harness, whose moves end on one motion: with no button held, where the
// place on the window is the one it last gave the seat, it waits for no
// motion; with one held (a drag, whose window moves as it goes), a motion
// XWayland hears the pointer for but does not show in time is stepped one
// pixel back the way it came and on again, through the seat, so that a motion
// that was late rather than left out comes first. A pointer left off the
// seat's is put where the seat has it, through XWayland's own XTest.
constexpr int kMostRetells = 3;

void MovePointer(XSession& x, int root_x, int root_y) {
  const Point to{root_x, root_y};
  if (!x.nested()) {
    SeatMotion(x, to);
    return;
  }
  PointerState before = PointerOn(x.dpy());
  const PointerState first = before;
  const PointerState host = PointerOn(x.host_dpy());
  const XSession::SeatPointerMark mark = MarkAt(x, to);
  XSession::SeatPointerMark& last = x.seat_pointer_mark();
  // A host pointer that stays put makes no motion at all. A held button is
  // left to the wait: the window may be the manager's to move.
  const bool host_moves = host.at != to;
  const bool seat_passes_nothing =
      host.buttons == 0 &&
      (!host_moves || (mark.window != None && mark.window == last.window && mark.on_window == last.on_window));
  PointerState programs;
  if (seat_passes_nothing) {
    XTestFakeMotionEvent(x.host_dpy(), -1, root_x, root_y, CurrentTime);
    Flush(x);
    programs = PointerOn(x.dpy());
  } else {
    programs = SeatMotion(x, to);
    auto heard = [&] { return ProgramsHearPointer(x, PointerOn(x.host_dpy())); };
    for (int i = 0; i < kMostRetells && host.buttons != 0 && programs == before && before.at != to && heard(); ++i) {
      before = SeatMotion(x, {to.x + Sign(before.at.x - to.x), to.y + Sign(before.at.y - to.y)});
      programs = SeatMotion(x, to);
    }
  }
  // Where the seat passed a motion on, the place it gave is where XWayland's
  // pointer now stands on the window, whatever place the window had for mutter.
  // Nothing came: mutter had given the window this very place last.
  if (host_moves && !seat_passes_nothing) last = programs != before ? MarkAt(x, programs.at) : mark;
  if (programs.at == to) return;
  // With a button held, unheard: the window may be the manager's to move.
  // Heard, but each retell's step on left out: as without one, below.
  if (host.buttons != 0 && programs == first) return;
  // Without one: unheard over none of XWayland's windows; a pointer that
  // stayed put stays where XWayland has it (a program's warp).
  if (host.buttons == 0 && (!host_moves || mark.window == None)) return;
  XTestFakeMotionEvent(x.dpy(), -1, root_x, root_y, CurrentTime);
  XSync(x.dpy(), False);
}

// openbox takes a synchronous grab on every press into a window and replays
// the press to the program once it has looked at it. Until then the server
// queues pointer events instead of processing them, and motion queued like
// that comes out at the last position only. So after a button event wait
// until the WM has dealt with it: a drag then arrives step by step.
void Press(XSession& x, unsigned int button) {
  XTestFakeButtonEvent(x.host_dpy(), button, True, CurrentTime);
  Flush(x);
  // Not waited for under a nested compositor: a press held while it travels
  // would start a held button's repeat (a scroll bar's arrow). The next
  // motion's wait covers it.
  SyncWithWindowManager(x);
}

void Release(XSession& x, unsigned int button) {
  const PointerState before = x.nested() ? PointerOn(x.dpy()) : PointerState{};
  XTestFakeButtonEvent(x.host_dpy(), button, False, CurrentTime);
  Flush(x);
  if (x.nested()) PointerReachedPrograms(x, before, Input::kButton);
  SyncWithWindowManager(x);
}

void Click(XSession& x, int root_x, int root_y, unsigned int button) {
  // Through a nested compositor's seat a click goes out whole: a press that
  // waits there for the window manager reaches the program long before its
  // release, and a scroll bar's arrow repeats.
  if (x.nested()) return QuickClick(x, {root_x, root_y}, button);
  MovePointer(x, root_x, root_y);
  Press(x, button);
  Release(x, button);
}

void QuickClick(XSession& x, Point at, unsigned int button) {
  MovePointer(x, at);
  XTestFakeButtonEvent(x.host_dpy(), button, True, CurrentTime);
  XTestFakeButtonEvent(x.host_dpy(), button, False, CurrentTime);
  Flush(x);
  SyncWithWindowManager(x);
}

void Drag(XSession& x, Point from, Point to, int steps, unsigned int button) {
  if (steps < 1) steps = 1;
  MovePointer(x, from);
  Press(x, button);
  // The person's pause, then make sure the WM has dealt with whatever the
  // program asked of it meanwhile.
  std::this_thread::sleep_for(kDragHold);
  SyncWithWindowManager(x);
  for (int i = 1; i <= steps; ++i)
    MovePointer(x, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  Release(x, button);
}

// A held key's press reaches the programs before the hold is counted. A tap
// goes out press and release together: a press held while it travels through
// a nested compositor would start the key's repeat.
void KeyDown(XSession& x, KeySym sym) {
  const KeyCode code = KeyFor(x, sym).code;
  FakeKey(x, code, true);
  KeyReachedPrograms(x, code, true);
}

void KeyUp(XSession& x, KeySym sym) {
  const KeyCode code = KeyFor(x, sym).code;
  FakeKey(x, code, false);
  KeyReachedPrograms(x, code, false);
}

void KeyTap(XSession& x, KeySym sym, unsigned int modifiers) { Tap(x, KeyFor(x, sym), modifiers); }

KeySym KeysymForCodepoint(char32_t c) {
  switch (c) {
    case '\n':
    case '\r': return XK_Return;
    case '\t': return XK_Tab;
    case '\b': return XK_BackSpace;
    case 0x1B: return XK_Escape;
    default: break;
  }
  // Printable Latin-1 keysyms are the code points themselves; the rest of
  // Unicode lives at 0x01000000 + code point.
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<KeySym>(c);
  return static_cast<KeySym>(0x01000000u | c);
}

void TypeText(XSession& x, std::string_view utf8) {
  for (char32_t c : DecodeUtf8(utf8)) Tap(x, KeyFor(x, KeysymForCodepoint(c)), 0);
}

}  // namespace desk
