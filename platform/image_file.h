#pragma once
// Pictures as image files, for the tools that make the installed icons.
#include "platform/graphics.h"

// Writes the bitmap as an opaque PNG file, pixel for pixel. Throws Exception
// naming the file when it cannot be written.
void SaveBitmapToPngFile(const TBitmap& bitmap, const String& path);
