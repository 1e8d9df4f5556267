#pragma once
// Reading a window's region back, which no window does: tests use it to see
// what a window was given.
#include "platform/winapi.h"

// Copies the window's region into `into`; ERROR when the window has none.
int GetWindowRgn(HWND window, HRGN into);
bool PtInRegion(HRGN region, int x, int y);
