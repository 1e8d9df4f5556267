#include "shell/extent_guide_window.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kFirstDivider = 2;  // index in ExtentGuide::lines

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

TPanel& Divider(const ExtentGuide& g, int k) { return *g.lines[kFirstDivider + k - 1]; }

bool PlacesLines(int n) { return n >= 2 && n <= 9; }

// N = 2 puts divider 1 one short of the half; N = 3 to 9 puts divider k at
// k times divider 1, which stands at P div N.
void PlaceDividers(const ExtentGuide& g, int n) {
  const int p = g.bar->Position;
  if (n == 2) {
    SetCoordinate(Divider(g, 1), g.axis, p / 2 - 1);
    return;
  }
  SetCoordinate(Divider(g, 1), g.axis, p / n);
  for (int k = 2; k <= n - 1; ++k) SetCoordinate(Divider(g, k), g.axis, k * Coordinate(Divider(g, 1), g.axis));
}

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

void UpdateExtent(const ExtentGuide& g, int division_count) {
  const int p = g.bar->Position;
  if (p > g.min_extent) {
    // The window grows with P as far as the bar's maximum.
    if (g.axis == Axis::Vertical)
      g.form->SetLargestClientSize(g.form->ClientWidth, g.bar->Max);
    else
      g.form->SetLargestClientSize(g.bar->Max, g.form->ClientHeight);
    SetExtent(*g.form, g.axis, p);
  }
  SetExtent(*g.strip, g.axis, p);
  SetCoordinate(*g.lines[1], g.axis, p - 1);
  if (PlacesLines(division_count)) PlaceDividers(g, division_count);
}

void Divide(const ExtentGuide& g, int& division_count) {
  const String text = g.division->Text;
  division_count = StrToInt(text);
  const int n = division_count;
  if (!PlacesLines(n)) return;
  for (int k = n; k <= 8; ++k) SetCoordinate(Divider(g, k), g.axis, 0);
  PlaceDividers(g, n);
}

void ColourLines(const ExtentGuide& g, TColor colour) {
  for (TPanel* line : g.lines) line->Color = colour;
}

// --- the window --------------------------------------------------------------

ExtentGuideWindow::ExtentGuideWindow(const WindowLayout& window, Axis axis, int min_extent)
    : OverlayWindow(window, {.nudge_moves_cursor = true}), axis_(axis), min_extent_(min_extent) {}

ExtentGuide ExtentGuideWindow::Guide() {
  return {axis_,
          min_extent_,
          this,
          Image25,
          ScrollBar1,
          ComboBox1,
          {Panel4, Panel5, Panel6, Panel7, Panel8, Panel9, Panel10, Panel11, Panel12, Panel13}};
}

void ExtentGuideWindow::FormCreate(TObject* Sender) {
  OverlayWindow::FormCreate(Sender);
  Label1->Caption = " " + IntToStr(axis_ == Axis::Vertical ? Image25->Height : Image25->Width);
}

void ExtentGuideWindow::ScrollBar1Change(TObject* Sender) {
  UpdateExtent(Guide(), DivisionCount);
  FormCreate(Sender);
}

void ExtentGuideWindow::ComboBox1Change(TObject* Sender) {
  Divide(Guide(), DivisionCount);
  FormCreate(Sender);
}

void ExtentGuideWindow::Panel2Click(TObject*) { ColourLines(Guide(), clRed); }
void ExtentGuideWindow::Panel3Click(TObject*) { ColourLines(Guide(), clBlue); }

void ExtentGuideWindow::DoAsAsked(const StartOptions& asked) {
  // The scroll bar's own change event runs the extent update; at the
  // position it already holds it fires none, as a drag that ends there.
  if (asked.extent) ScrollBar1->Position = *asked.extent;
  if (asked.divisions) PickFromList(*ComboBox1, *asked.divisions);
  OverlayWindow::DoAsAsked(asked);
}

GuideState ExtentGuideWindow::CurrentState() {
  GuideState state = OverlayWindow::CurrentState();
  state.extent = ScrollBar1->Position;
  state.divisions = PlacesLines(DivisionCount) ? DivisionCount : 0;
  return state;
}

std::optional<String> ExtentGuideWindow::Measure() {
  const String caption = Label1->Caption;
  return caption.substr(std::min(caption.find_first_not_of(' '), caption.size()));
}

// The window follows the extent above its minimum.
TPoint ExtentGuideWindow::SizeAsAsked(const StartOptions& asked) {
  const int extent = std::max(asked.extent.value_or(ScrollBar1->Position), min_extent_);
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
    ScrollBar1->Position = ScrollBar1->Position + by;
    return true;
  };
  auto pick = [&](int parts) { return PickFromList(*ComboBox1, parts); };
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
