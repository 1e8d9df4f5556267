#pragma once
// The user's hand, through XTest: the pointer, its first button, and keys.
#include <X11/Xlib.h>

void MovePointer(Display* display, int x, int y);
void Click(Display* display);
// A key tap, with its modifiers (ControlMask, ShiftMask, Mod1Mask) held down
// round it.
void PressKey(Display* display, KeySym key, unsigned modifiers = 0);
bool HasKey(Display* display, KeySym key);
