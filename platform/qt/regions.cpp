#include <unordered_map>
#include <unordered_set>

#include "platform/qt/native.h"

namespace {

// Never destroyed: a program that ends through exit() (the toolkit does
// when the X connection breaks) still has windows that own regions, and their
// release may come after static destructors have run.
std::unordered_set<HRGN>& Loose() {  // regions no window owns
  static auto* loose = new std::unordered_set<HRGN>;
  return *loose;
}
std::unordered_map<HWND, HRGN>& Owned() {
  static auto* owned = new std::unordered_map<HWND, HRGN>;
  return *owned;
}

bool Valid(HRGN r) {
  if (r == nullptr) return false;
  if (Loose().count(r) != 0) return true;
  for (const auto& [window, region] : Owned())
    if (region == r) return true;
  return false;
}

// The region is in window coordinates; the native window is the client area.
TPoint ClientOrigin(TForm* form) {
  return FrameOffset(form->Width, form->Height, form->ClientWidth, form->ClientHeight);
}

int Complexity(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* r = new HRGN__;
  if (right > left && bottom > top) r->region = QRegion(left, top, right - left, bottom - top);
  Loose().insert(r);
  return r;
}

int CombineRgn(HRGN target, HRGN a, HRGN b, int mode) {
  if (!Valid(target) || !Valid(a) || !Valid(b)) return ERROR;
  switch (mode) {
    case RGN_OR: target->region = a->region.united(b->region); break;
    case RGN_DIFF: target->region = a->region.subtracted(b->region); break;
    default: return ERROR;
  }
  return Complexity(target->region);
}

bool DeleteObject(HRGN region) {
  // A region handed to a window is the window's; it is not ours to release.
  if (Loose().erase(region) == 0) return false;
  delete region;
  return true;
}

int SetWindowRgn(HWND window, HRGN region, bool redraw) {
  TForm* form = TForm::FromHandle(window);
  if (form == nullptr) return 0;
  if (region != nullptr && Loose().erase(region) == 0) return 0;
  ReleaseWindowRegion(form);
  if (region != nullptr) Owned()[window] = region;
  const auto [ox, oy] = ClientOrigin(form);
  QRegion shape =
      region != nullptr ? region->region.translated(-ox, -oy) : QRegion(0, 0, form->ClientWidth, form->ClientHeight);
  QWidget* w = Q(form->Native());
  const QRegion before = w->mask().isEmpty() ? QRegion(w->rect()) : w->mask();
  ApplyWindowShape(form, shape.intersected(QRect(0, 0, form->ClientWidth, form->ClientHeight)));
  // Inside both shapes the window's pixels stand; what the new one shows is
  // painted, and what it no longer shows is painted out (a compositor that
  // draws the window without its shape shows it see-through there).
  if (redraw) w->update(w->mask().xored(before));
  return 1;
}

void ReleaseWindowRegion(TForm* form) {
  auto it = Owned().find(form->Handle);
  if (it == Owned().end()) return;
  delete it->second;
  Owned().erase(it);
}

HRGN WindowRegion(HWND window) {
  auto it = Owned().find(window);
  return it == Owned().end() ? nullptr : it->second;
}

int LiveRegionCount() { return static_cast<int>(Loose().size()); }

std::vector<TRect> WindowShapeRects(HWND window) {
  TForm* form = TForm::FromHandle(window);
  std::vector<TRect> rects;
  if (form == nullptr) return rects;
  const auto [ox, oy] = ClientOrigin(form);
  QRegion shape = Q(form->Native())->mask();
  if (shape.isEmpty()) shape = QRegion(0, 0, form->ClientWidth, form->ClientHeight);
  for (const QRect& r : shape.translated(ox, oy).intersected(QRect(0, 0, form->Width, form->Height)))
    rects.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  return rects;
}
