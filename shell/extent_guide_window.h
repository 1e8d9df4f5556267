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

struct ExtentGuide {
  Axis axis;
  int min_extent;  // the scroll bar's Min; the window is resized only above it
  TForm* form;
  TImage* strip;
  TScrollBar* bar;
  TComboBox* division;
  std::array<TPanel*, 10> lines;  // the near edge line, the far edge line, then dividers 1 to 8
};

// The window (above the minimum), the strip and the far edge line follow P;
// with 2 to 9 parts the dividers in use follow too.
void UpdateExtent(const ExtentGuide& guide, int division_count);

// Reads the drop-down, stores the number in `division_count` whatever it is,
// and with 2 to 9 parks the unused dividers (in ascending order) before it
// places the others. Raises EConvertError, changing nothing, when the text is
// not a number.
void Divide(const ExtentGuide& guide, int& division_count);

// All ten lines, parked ones included.
void ColourLines(const ExtentGuide& guide, TColor colour);

// The window of a guide with an extent and a division. The row guide and the
// column guide lay out the same controls, turned through a right angle from
// each other, and share every handler: a guide's window class derives from this,
// lays the controls out in its constructor and binds them to these handlers
// and the overlay window's.
class ExtentGuideWindow : public OverlayWindow {
 public:
  TImage* Image25;
  TLabel* Label1;
  TScrollBar* ScrollBar1;
  TComboBox* ComboBox1;
  TPanel* Panel2;
  TPanel* Panel3;
  TPanel* Panel4;
  TPanel* Panel5;
  TPanel* Panel6;
  TPanel* Panel7;
  TPanel* Panel8;
  TPanel* Panel9;
  TPanel* Panel10;
  TPanel* Panel11;
  TPanel* Panel12;
  TPanel* Panel13;

  // The number the drop-down last gave, whatever it is; 0 until its first change.
  int DivisionCount = 0;

  // The window region, then the extent label: a space and the strip's extent.
  void FormCreate(TObject* Sender) override;
  void ScrollBar1Change(TObject* Sender);
  void ComboBox1Change(TObject* Sender);
  void Panel2Click(TObject* Sender);
  void Panel3Click(TObject* Sender);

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
  TPanel* ColourChip(LineColour colour) override { return colour == LineColour::kRed ? Panel2 : Panel3; }
  std::optional<TColor> LinesColor() override { return Panel4->Color; }  // all ten are one colour
  std::optional<String> Measure() override;                              // the extent, as the label shows it
  TPoint SizeAsAsked(const StartOptions& asked) override;

 private:
  ExtentGuide Guide();
  bool ExtentKey(WORD key, TShiftState shift);

  const Axis axis_;
  const int min_extent_;
};
