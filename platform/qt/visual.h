#pragma once
// Inside the platform only: the X visual the windows are drawn in, and its
// colour map.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

// One of a screen's visuals, as the X server describes it.
struct VisualKind {
  xcb_visualid_t id = 0;
  std::uint8_t visual_class = 0;  // XCB_VISUAL_CLASS_*
  std::uint8_t depth = 0;
  std::uint8_t bits_per_pixel = 0;  // of the server's images at that depth
  std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};

// Whether the toolkit's painting shows right in `visual` through the visual's
// own colour map: a TrueColor visual whose pixel layout the toolkit paints in
// (8 bits a channel in 32-bit pixels, 10 in 32, 5-6-5 or 5-5-5 in 16). It
// paints nothing at 8 bits, and a DirectColor visual shows its pixels through
// a colour map the toolkit leaves black.
bool DrawnRight(const VisualKind& visual);

// The visual to draw in: the default one where it is drawn right; else the
// opaque drawn-right one with the most colour bits, the first listed of
// equals; nothing where there is none. A visual with an alpha channel stands
// in for no other: the server keeps such windows off screen and shows them
// converted to the default visual, which on an 8-bit screen leaves a few
// colours of theirs.
std::optional<VisualKind> VisualToUse(const std::vector<VisualKind>& visuals, xcb_visualid_t default_visual);

// The colour map entries that show each pixel of a DirectColor `visual` as a
// TrueColor visual of the same masks would: every channel a linear ramp.
std::vector<xcb_coloritem_t> ColourRamp(const VisualKind& visual);

// Once the toolkit has connected and before its first window: the windows are
// drawn in VisualToUse of the toolkit's screen. Where there is none, the
// program ends with one line and status 1.
void UseAVisualDrawnRight();

// For a top-level window, once it shows: where it is drawn in another visual
// than the default one, its colour map is installed where no window manager
// runs to install it (one that runs installs the active window's); the screen
// shows every window through the installed map. A window drawn in a
// DirectColor default visual gets the ColourRamp map first.
void InstallColormapWhenShown(QWidget* window);
