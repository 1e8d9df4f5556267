#pragma once
// Regions, the hit test, the desktop size and the cursor: the window services
// the windows are written against.
#include <vector>

struct HRGN__;
using HRGN = HRGN__*;
struct HWND__;
using HWND = HWND__*;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom excluded
  friend bool operator==(const TRect&, const TRect&) = default;
};
struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// --- regions (right and bottom excluded) ---
// Where the client area lies in window coordinates: across, half of what the
// frame adds to the width (a side border); down, what it adds to the height
// less the bottom border, as wide as a side (the title bar with the top
// border). Both divisions truncate toward zero; a frameless window gives (0, 0).
inline TPoint FrameOffset(int width, int height, int client_width, int client_height) {
  const int across = (width - client_width) / 2;
  return {across, height - client_height - across};
}

constexpr int RGN_OR = 2;
constexpr int RGN_DIFF = 4;
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN target, HRGN a, HRGN b, int mode);
// The window owns the region from here on; a new one releases the old one.
int SetWindowRgn(HWND window, HRGN region, bool redraw);
bool DeleteObject(HRGN region);
// The shape the window system holds for the window, in window coordinates:
// the window's region cut to the window.
std::vector<TRect> WindowShapeRects(HWND window);
// Regions alive that no window owns: lets tests see leaks.
int LiveRegionCount();

// --- hit test ---
constexpr unsigned WM_NCHITTEST = 0x0084;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;

struct TWMNCHitTest {
  unsigned Msg = WM_NCHITTEST;
  TPoint Pos;  // screen coordinates
  int Result = 0;
};

// --- desktop size and cursor ---
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
int GetSystemMetrics(int index);
// Whether the whole of `window` (screen coordinates) lies on one of the
// monitors there are now.
bool LiesOnOneMonitor(const TRect& window);
bool SetCursorPos(int x, int y);
bool GetCursorPos(TPoint& point);
