#pragma once
// A picture drawn by art/, as the bitmap a control shows.
#include "art/picture.h"
#include "platform/graphics.h"

TBitmap ToBitmap(const art::Picture& picture);
