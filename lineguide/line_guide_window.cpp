#include "lineguide/line_guide_window.h"

#include "art/buttons.h"
#include "art/stripes.h"
#include "shell/bitmap.h"

// The layout table stays as laid out: one control a row, in columns.
// clang-format off
namespace {

// A line along the window's top row, from the strip's right edge.
TPanel::Props Line(TWinControl* parent, const char* name, int width) {
  return {.Name = name, .Parent = parent, .Left = 41, .Top = 0, .Width = width, .Height = 1,
          .Color = clBlue, .BevelOuter = bvNone};
}

}  // namespace

LineGuideWindow::LineGuideWindow()
    : OverlayWindow({.Left = 59, .Top = 267,  // not used: the window opens centred
                    .ClientWidth = 667, .ClientHeight = 69,
                    .Position = poDesktopCenter},
                   {.nudge_moves_cursor = true}) {
  // Name           Kind          Parent, Left, Top, Width, Height, look and settings, event
  // The strip is 71 high in a 69-row window: its last two rows never show.
  strip          = new TImage({.Name = "Image25", .Parent = this, .Left = 0, .Top = 0, .Width = 41, .Height = 71,
                               .Picture = ToBitmap(art::RowStripe())});
  toolbar        = new TPanel({.Name = "Panel1", .Parent = this, .Left = 2, .Top = 2, .Width = 37, .Height = 47,
                               .Color = clBtnFace, .BevelOuter = bvRaised});
  nudge_up       = new TBitBtn({.Name = "BitBtn3", .Parent = toolbar, .Left = 3, .Top = 15, .Width = 15, .Height = 13,
                                .Glyph = ToBitmap(art::UpArrowButton()), .NumGlyphs = 2,
                                .OnClick = Handler(&LineGuideWindow::NudgeUpClick), .AccessibleName = kMoveUpName});
  nudge_down     = new TBitBtn({.Name = "BitBtn4", .Parent = toolbar, .Left = 3, .Top = 30, .Width = 15, .Height = 13,
                                .Glyph = ToBitmap(art::DownArrowButton()), .NumGlyphs = 2,
                                .OnClick = Handler(&LineGuideWindow::NudgeDownClick), .AccessibleName = kMoveDownName});
  stay_on_top    = new TBitBtn({.Name = "BitBtn6", .Parent = toolbar, .Left = 19, .Top = 15, .Width = 15, .Height = 13,
                                .Glyph = ToBitmap(art::StayOnTopButton()), .NumGlyphs = 2,
                                .OnClick = Handler(&LineGuideWindow::StayOnTopClick),
                                .AccessibleName = kStayOnTopName});
  close_button   = new TBitBtn({.Name = "BitBtn7", .Parent = toolbar, .Left = 19, .Top = 31, .Width = 15, .Height = 13,
                                .Glyph = ToBitmap(art::CloseButton()), .NumGlyphs = 2,
                                .OnClick = Handler(&LineGuideWindow::CloseClick), .AccessibleName = kCloseName});
  blue_chip      = new TPanel({.Name = "Panel3", .Parent = toolbar, .Left = 8, .Top = 2, .Width = 9, .Height = 9,
                               .Color = clBlue, .BevelOuter = bvRaised,
                               .OnClick = Handler(&LineGuideWindow::BlueChipClick), .AccessibleName = kBlueChipName});
  red_chip       = new TPanel({.Name = "Panel2", .Parent = toolbar, .Left = 20, .Top = 2, .Width = 9, .Height = 9,
                               .Color = clRed, .BevelOuter = bvRaised,
                               .OnClick = Handler(&LineGuideWindow::RedChipClick), .AccessibleName = kRedChipName});
  short_lines[0] = new TPanel(Line(this, "Panel4", 478));  // eight short lines, all under the long one
  short_lines[1] = new TPanel(Line(this, "Panel6", 478));
  short_lines[2] = new TPanel(Line(this, "Panel7", 478));
  short_lines[3] = new TPanel(Line(this, "Panel8", 478));
  short_lines[4] = new TPanel(Line(this, "Panel9", 478));
  short_lines[5] = new TPanel(Line(this, "Panel10", 478));
  short_lines[6] = new TPanel(Line(this, "Panel11", 478));
  short_lines[7] = new TPanel(Line(this, "Panel12", 478));
  long_line      = new TPanel(Line(this, "Panel13", 624));  // the long line, above them all

  OnCreate = Handler(&LineGuideWindow::FormCreate);
}
// clang-format on

// The chips recolour the long line alone; the short lines under it stay blue.
void LineGuideWindow::RecolourLines(TColor colour) { long_line->Color = colour; }
