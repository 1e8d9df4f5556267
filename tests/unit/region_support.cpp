/*
 * Answers region queries from the Qt region behind a handle, copying it so the window's own stays
 * unchanged.
 */
#include "region_support.h"

#include "platform/qt/native.h"

int GetWindowRgn(HWND window, HRGN into) {
  const HRGN owned = WindowRegion(window);
  if (owned == nullptr || into == nullptr) return ERROR;
  into->region = owned->region;
  // An empty region has no rectangles and would otherwise count as complex.
  if (into->region.isEmpty()) return NULLREGION;
  return into->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool PtInRegion(HRGN region, int x, int y) { return region != nullptr && region->region.contains(QPoint(x, y)); }
