// Pressing things as a user would: pointer and keyboard input injected through
// XTest, so it arrives like real device input (through the window manager's
// grabs, to whatever window is under the pointer or has the focus). Every call
// returns after the server has processed the input (XSync), and a button
// press or release also after the window manager has handled it; the program
// under test may still be handling it, so wait on its visible effect.
#pragma once

#include <X11/X.h>
#include <X11/Xlib.h>

#include <string_view>

#include "harness/types.h"
#include "harness/xsession.h"

namespace desk {

void MovePointer(XSession& x, int root_x, int root_y);
inline void MovePointer(XSession& x, Point p) { MovePointer(x, p.x, p.y); }

// Buttons: Button1 (left), Button2 (middle), Button3 (right), Button4/5 (wheel).
void Press(XSession& x, unsigned int button = Button1);
void Release(XSession& x, unsigned int button = Button1);
void Click(XSession& x, int root_x, int root_y, unsigned int button = Button1);
// A press and its release sent together, with nothing between them: what a
// touchpad's tap sends.
void QuickClick(XSession& x, Point at, unsigned int button = Button1);
inline void Click(XSession& x, Point p, unsigned int button = Button1) { Click(x, p.x, p.y, button); }

// Moves to `from`, presses, moves to `to` in `steps` equal motion events,
// releases there. Like a person, it pauses for kDragHold after the press
// before moving, and then lets the window manager catch up: a program that
// hands the move to the window manager (_NET_WM_MOVERESIZE, as Qt's
// startSystemMove does) would otherwise lose the motion sent before the window
// manager took the pointer over.
inline constexpr Duration kDragHold{100};
void Drag(XSession& x, Point from, Point to, int steps = 10, unsigned int button = Button1);

// Holds down / lets go of one key (e.g. XK_Shift_L during a drag).
void KeyDown(XSession& x, KeySym sym);
void KeyUp(XSession& x, KeySym sym);

// Presses and releases `sym` with `modifiers` (a mask of ShiftMask, ControlMask,
// Mod1Mask for Alt, Mod4Mask for Super) held. A keysym that needs Shift on the
// keyboard map (XK_A, XK_exclam) gets it added.
void KeyTap(XSession& x, KeySym sym, unsigned int modifiers = 0);

// Types UTF-8 text key by key: Shift where the character needs it, Return for
// '\n', Tab for '\t'. A character no key produces is put on an unused keycode
// first (and stays there for the rest of the session). Throws
// std::invalid_argument on malformed UTF-8, std::runtime_error if no keycode is
// left.
void TypeText(XSession& x, std::string_view utf8);

// The keysym a character is typed with.
KeySym KeysymForCodepoint(char32_t c);

}  // namespace desk
