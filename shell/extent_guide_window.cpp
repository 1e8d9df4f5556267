#include "shell/extent_guide_window.h"

#include <algorithm>
#include <string>

namespace {

int Coordinate(const TControl& c, Axis axis) { return axis == Axis::Vertical ? c.Top : c.Left; }

void SetCoordinate(TControl& c, Axis axis, int v) {
  if (axis == Axis::Vertical)
    c.Top = v;
  else
    c.Left = v;
}

void SetExtent(TControl& c, Axis axis, int v) {
  if (axis == Axis::Vertical)
    c.Height = v;
  else
    c.Width = v;
}

bool PlacesLines(int n) { return n >= 2 && n <= 9; }

// As a pick from the list: the field shows the item, then the change event,
// which does not come for the item the field already shows. False where the
// list has no such item.
bool PickFromList(TComboBox& division, int parts) {
  const std::vector<String> items = division.Items;
  const auto item = std::find(items.begin(), items.end(), IntToStr(parts));
  if (item == items.end()) return false;
  division.SelectItem(static_cast<int>(item - items.begin()));
  return true;
}

}  // namespace

// --- the window --------------------------------------------------------------

ExtentGuideWindow::ExtentGuideWindow(const WindowLayout& window, Axis axis, int min_extent)
    : OverlayWindow(window, {.nudge_moves_cursor = true}), axis_(axis), min_extent_(min_extent) {}

// The window (above the minimum), the strip and the far edge line follow P;
// with 2 to 9 parts the dividers in use follow too.
void ExtentGuideWindow::UpdateExtent() {
  const int p = extent_bar->Position;
  if (p > min_extent_) {
    // The window grows with P as far as the bar's maximum.
    if (axis_ == Axis::Vertical)
      SetLargestClientSize(ClientWidth, extent_bar->Max);
    else
      SetLargestClientSize(extent_bar->Max, ClientHeight);
    SetExtent(*this, axis_, p);
  }
  SetExtent(*strip, axis_, p);
  SetCoordinate(*far_edge, axis_, p - 1);
  if (PlacesLines(DivisionCount)) PlaceDividers(DivisionCount);
}

// Stores the drop-down's number whatever it is, and with 2 to 9 parks the
// unused dividers (in ascending order) before it places the others. Raises
// EConvertError, changing nothing, when the text is not a number.
void ExtentGuideWindow::Divide() {
  const String text = division_box->Text;
  DivisionCount = StrToInt(text);
  const int n = DivisionCount;
  if (!PlacesLines(n)) return;
  for (int k = n; k <= 8; ++k) SetCoordinate(Divider(k), axis_, 0);
  PlaceDividers(n);
}

// N = 2 puts divider 1 one short of the half; N = 3 to 9 puts divider k at
// k times divider 1, which stands at P div N.
void ExtentGuideWindow::PlaceDividers(int n) {
  const int p = extent_bar->Position;
  if (n == 2) {
    SetCoordinate(Divider(1), axis_, p / 2 - 1);
    return;
  }
  SetCoordinate(Divider(1), axis_, p / n);
  for (int k = 2; k <= n - 1; ++k) SetCoordinate(Divider(k), axis_, k * Coordinate(Divider(1), axis_));
}

// All ten lines, parked ones included, in stored order.
void ExtentGuideWindow::RecolourLines(TColor colour) {
  near_edge->Color = colour;
  far_edge->Color = colour;
  for (TPanel* divider : dividers) divider->Color = colour;
}

void ExtentGuideWindow::Recut() {
  OverlayWindow::Recut();
  extent_label->Caption = " " + IntToStr(axis_ == Axis::Vertical ? strip->Height : strip->Width);
}

void ExtentGuideWindow::ExtentBarChange(TObject*) {
  UpdateExtent();
  Recut();
}

void ExtentGuideWindow::DivisionBoxChange(TObject*) {
  Divide();
  Recut();
}

void ExtentGuideWindow::DoAsAsked(const StartOptions& asked) {
  // The scroll bar's own change event runs the extent update; at the
  // position it already holds it fires none, as a drag that ends there.
  if (asked.extent) extent_bar->Position = *asked.extent;
  if (asked.divisions) PickFromList(*division_box, *asked.divisions);
  OverlayWindow::DoAsAsked(asked);
}

GuideState ExtentGuideWindow::CurrentState() {
  GuideState state = OverlayWindow::CurrentState();
  state.extent = extent_bar->Position;
  state.divisions = PlacesLines(DivisionCount) ? DivisionCount : 0;
  return state;
}

std::optional<String> ExtentGuideWindow::Measure() {
  const String caption = extent_label->Caption;
  return caption.substr(std::min(caption.find_first_not_of(' '), caption.size()));
}

// The window follows the extent above its minimum.
TPoint ExtentGuideWindow::SizeAsAsked(const StartOptions& asked) {
  const int extent = std::max(asked.extent.value_or(extent_bar->Position), min_extent_);
  const int p = extent > min_extent_ ? extent : (axis_ == Axis::Vertical ? ClientHeight : ClientWidth);
  return axis_ == Axis::Vertical ? TPoint{ClientWidth, p} : TPoint{p, ClientHeight};
}

// --- keys --------------------------------------------------------------------

void ExtentGuideWindow::KeyDown(WORD& Key, TShiftState Shift) {
  if (ExtentKey(Key, Shift))
    Key = 0;
  else
    OverlayWindow::KeyDown(Key, Shift);
}

bool ExtentGuideWindow::ExtentKey(WORD key, TShiftState shift) {
  if (shift & (ssCtrl | ssAlt)) return false;
  // Through the scroll bar's position, as its arrows go: it keeps P within
  // its limits, and its change event runs the extent update once per change.
  auto step = [&](int by) {
    extent_bar->Position = extent_bar->Position + by;
    return true;
  };
  auto pick = [&](int parts) { return PickFromList(*division_box, parts); };
  const int by = shift & ssShift ? 10 : 1;
  switch (key) {
    case VK_NEXT:
    case VK_ADD: return step(+by);
    case VK_PRIOR:
    case VK_SUBTRACT: return step(-by);
    // "+" takes Shift on many keyboards, so Shift counts for nothing here.
    case VK_OEM_PLUS: return step(+1);
    case VK_OEM_MINUS: return step(-1);
    default: break;
  }
  if (key >= '2' && key <= '9') return pick(key - '0');
  if (key >= VK_NUMPAD0 + 2 && key <= VK_NUMPAD9) return pick(key - VK_NUMPAD0);
  return false;
}
