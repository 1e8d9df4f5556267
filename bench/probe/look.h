#pragma once
// What the watched window shows, as another client sees it: its bounding
// shape as the server holds it, and its pixels.
#include <string>
#include <vector>

#include "options.h"
#include "watch.h"

// Whether the window's bounding shape is the region of `want` at `extent`,
// compared as regions, so however the server bands the rectangles. An empty
// `want` asks for nothing and holds.
bool ShapeIs(WindowWatch& watch, const std::vector<RectTemplate>& want, int extent);
std::string DescribeShape(WindowWatch& watch);

// A block of the window as packed 0xRRGGBB values; empty when the server
// refuses (not viewable, outside the window).
std::vector<unsigned> Grab(WindowWatch& watch, int x, int y, int w, int h);

// Whether every check's pixel shows its colour; if not, *last says which
// did not.
bool PixelsAre(WindowWatch& watch, const std::vector<PixelCheck>& checks, int extent, std::string* last = nullptr);

bool WriteSnap(WindowWatch& watch, const std::string& path);
// The screen round the window, so that a popup beside it shows too.
bool WriteScreenSnap(WindowWatch& watch, const std::string& path, int margin);
