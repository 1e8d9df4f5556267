#include "lineguide/unit1.h"

#include "art/buttons.h"
#include "art/stripes.h"
#include "shell/bitmap.h"

TForm1* Form1 = nullptr;

// The layout table stays as laid out: one control a row, in columns.
// clang-format off
namespace {

// A line along the window's top row, from the strip's right edge.
TPanel::Props Line(TWinControl* parent, const char* name, int width) {
  return {.Name = name, .Parent = parent, .Left = 41, .Top = 0, .Width = width, .Height = 1,
          .Color = clBlue, .BevelOuter = bvNone};
}

}  // namespace

TForm1::TForm1()
    : TOverlayForm({.Left = 59, .Top = 267,  // not used: the window opens centred
                    .ClientWidth = 667, .ClientHeight = 69,
                    .Position = poDesktopCenter},
                   {.nudge_moves_cursor = true}) {
  // Name     Kind      Parent, Left, Top, Width, Height, look and settings, event
  // The strip is 71 high in a 69-row window: its last two rows never show.
  Image25 = new TImage({.Name = "Image25", .Parent = this, .Left = 0, .Top = 0, .Width = 41, .Height = 71,
                        .Picture = ToBitmap(art::RowStripe())});
  Panel1  = new TPanel({.Name = "Panel1", .Parent = this, .Left = 2, .Top = 2, .Width = 37, .Height = 47,
                        .Color = clBtnFace, .BevelOuter = bvRaised});
  BitBtn3 = new TBitBtn({.Name = "BitBtn3", .Parent = Panel1, .Left = 3, .Top = 15, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::UpArrowButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&TForm1::BitBtn3Click), .AccessibleName = kMoveUpName});
  BitBtn4 = new TBitBtn({.Name = "BitBtn4", .Parent = Panel1, .Left = 3, .Top = 30, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::DownArrowButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&TForm1::BitBtn4Click), .AccessibleName = kMoveDownName});
  BitBtn6 = new TBitBtn({.Name = "BitBtn6", .Parent = Panel1, .Left = 19, .Top = 15, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::StayOnTopButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&TForm1::BitBtn6Click), .AccessibleName = kStayOnTopName});
  BitBtn7 = new TBitBtn({.Name = "BitBtn7", .Parent = Panel1, .Left = 19, .Top = 31, .Width = 15, .Height = 13,
                         .Glyph = ToBitmap(art::CloseButton()), .NumGlyphs = 2,
                         .OnClick = Handler(&TForm1::BitBtn7Click), .AccessibleName = kCloseName});
  Panel3  = new TPanel({.Name = "Panel3", .Parent = Panel1, .Left = 8, .Top = 2, .Width = 9, .Height = 9,
                        .Color = clBlue, .BevelOuter = bvRaised, .OnClick = Handler(&TForm1::Panel3Click),
                        .AccessibleName = kBlueChipName});
  Panel2  = new TPanel({.Name = "Panel2", .Parent = Panel1, .Left = 20, .Top = 2, .Width = 9, .Height = 9,
                        .Color = clRed, .BevelOuter = bvRaised, .OnClick = Handler(&TForm1::Panel2Click),
                        .AccessibleName = kRedChipName});
  Panel4  = new TPanel(Line(this, "Panel4", 478));  // eight short lines, all under the long one
  Panel6  = new TPanel(Line(this, "Panel6", 478));
  Panel7  = new TPanel(Line(this, "Panel7", 478));
  Panel8  = new TPanel(Line(this, "Panel8", 478));
  Panel9  = new TPanel(Line(this, "Panel9", 478));
  Panel10 = new TPanel(Line(this, "Panel10", 478));
  Panel11 = new TPanel(Line(this, "Panel11", 478));
  Panel12 = new TPanel(Line(this, "Panel12", 478));
  Panel13 = new TPanel(Line(this, "Panel13", 624));  // the long line, above them all

  OnCreate = Handler(&TForm1::FormCreate);
}
// clang-format on

// The chips recolour the long line alone; the short lines under it stay blue.
void TForm1::Panel2Click(TObject*) { Panel13->Color = clRed; }
void TForm1::Panel3Click(TObject*) { Panel13->Color = clBlue; }
