#pragma once
// The measuring logic of the row and column guides, one axis apart: the
// extent P set by the scroll bar, and N equal parts set by the drop-down.
#include <array>

#include "platform/forms.h"
#include "shell/overlay_window.h"

enum class Axis {
  Vertical,    // the row guide: lines stand at a Top, the extent is a Height
  Horizontal,  // the column guide: lines stand at a Left, the extent is a Width
};

// What an extent guide takes beyond every guide's options: its extent within
// the scroll bar's limits, its division, and the colour chips; Ctrl+C copies
// the extent.
constexpr GuideOptions ExtentGuideOptions(const char* extent, int min, int max, const char* division,
                                          const char* copies) {
  return {
      .extent = extent, .extent_min = min, .extent_max = max, .division = division, .colour = true, .copies = copies};
}

// The window of a guide with an extent and a division. The row guide and the
// column guide lay out the same controls, turned through a right angle from
// each other, and share every handler: a guide's window class derives from this,
// lays the controls out in its constructor and binds them to these handlers
// and the overlay window's.
class ExtentGuideWindow : public OverlayWindow {
 public:
  // The controls that measure, each in its stored row of the guide's layout.
  TImage* strip = nullptr;            // its extent is P
  TLabel* extent_label = nullptr;     // shows P
  TScrollBar* extent_bar = nullptr;   // sets P
  TComboBox* division_box = nullptr;  // sets N
  TPanel* near_edge = nullptr;        // at 0
  TPanel* far_edge = nullptr;         // at P - 1
  std::array<TPanel*, 8> dividers{};  // in order, divider 1 first; those not in use parked at 0

  // The number the drop-down last gave, whatever it is; 0 until its first change.
  int DivisionCount = 0;

  // The window region, then the extent label: a space and the strip's extent.
  void Recut() override;
  void ExtentBarChange(TObject* Sender);
  void DivisionBoxChange(TObject* Sender);

  // The overlay window's keys, and the extent's and the division's: Page Down
  // and Page Up grow and shrink the extent by one (with Shift by ten) as the
  // scroll bar's arrows do, as do + (or =) and -, and the keypad's + and -
  // (with Shift by ten); 2 to 9 pick that many parts from the drop-down's list.
  void KeyDown(WORD& Key, TShiftState Shift) override;
  // The scroll bar moved to the extent asked and the division picked from
  // the list, before the overlay window's own.
  void DoAsAsked(const StartOptions& asked) override;
  // The overlay window's, with the extent and the division picked.
  GuideState CurrentState() override;

 protected:
  ExtentGuideWindow(const WindowLayout& window, Axis axis, int min_extent);
  void RecolourLines(TColor colour) override;
  std::optional<TColor> LinesColor() override { return near_edge->Color; }  // all ten are one colour
  std::optional<String> Measure() override;                                 // the extent, as the label shows it
  TPoint SizeAsAsked(const StartOptions& asked) override;

 private:
  void UpdateExtent();
  void Divide();
  void PlaceDividers(int n);
  TPanel& Divider(int k) { return *dividers[k - 1]; }
  bool ExtentKey(WORD key, TShiftState shift);

  const Axis axis_;
  const int min_extent_;
};
