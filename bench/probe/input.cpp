/*
 * Feeds pointer and key events to the X server through XTest. No window is named: a click lands on
 * whatever is under the pointer and a key goes to whatever has the focus, so callers arrange both
 * first.
 */
#include "input.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <utility>

void MovePointer(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  // Waits until the server has handled the motion, while Click and PressKey just flush and cost a
  // timed caller no round trip.
  XSync(display, False);
}

void Click(Display* display) {
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

void PressKey(Display* display, KeySym key, unsigned modifiers) {
  static const std::pair<unsigned, KeySym> kHeld[] = {
      {ControlMask, XK_Control_L}, {ShiftMask, XK_Shift_L}, {Mod1Mask, XK_Alt_L}};
  for (const auto& [mask, sym] : kHeld)
    if (modifiers & mask) XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  for (const auto& [mask, sym] : kHeld)
    if (modifiers & mask) XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, CurrentTime);
  XFlush(display);
}

// Keycode 0 means that no key on the current keyboard map gives this symbol.
bool HasKey(Display* display, KeySym key) { return XKeysymToKeycode(display, key) != 0; }
