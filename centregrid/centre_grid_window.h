#pragma once
// The centre grid's window: a fixed centring template of marks 40 pixels
// apart about a red centre mark, nested brackets that close each pair into a
// U, numbered labels on the marks and a striped strip carrying the toolbar.
#include "shell/overlay_window.h"

class CentreGridWindow : public OverlayWindow {
 public:
  CentreGridWindow();

 protected:
  // The screen point of the template's middle pixel, on the centre mark.
  std::optional<String> Measure() override {
    return IntToStr(Left + ClientWidth / 2) + "," + IntToStr(Top + ClientHeight / 2);
  }

 public:
  // The strip, then step by step from the centre outwards: the marks (left,
  // right), the bracket, and the labels on the marks in the rows at 16, 238
  // and 460 (left, right); then the toolbar, the overlay window's. This is the
  // stored order.
  TImage* Image2;
  TImage* Image9;
  TLabel* Label29;
  TLabel* Label81;
  TLabel* Label5;
  TImage* Image4;
  TImage* Image5;
  TImage* Image3;
  TLabel* Label28;
  TLabel* Label30;
  TLabel* Label77;
  TLabel* Label78;
  TLabel* Label1;
  TLabel* Label2;
  TImage* Image7;
  TImage* Image8;
  TImage* Image6;
  TLabel* Label27;
  TLabel* Label31;
  TLabel* Label79;
  TLabel* Label80;
  TLabel* Label3;
  TLabel* Label4;
  TImage* Image18;
  TImage* Image12;
  TImage* Image22;
  TLabel* Label26;
  TLabel* Label32;
  TLabel* Label90;
  TLabel* Label84;
  TLabel* Label14;
  TLabel* Label8;
  TImage* Image16;
  TImage* Image10;
  TImage* Image25;
  TLabel* Label25;
  TLabel* Label33;
  TLabel* Label88;
  TLabel* Label82;
  TLabel* Label12;
  TLabel* Label6;
  TImage* Image19;
  TImage* Image14;
  TImage* Image26;
  TLabel* Label24;
  TLabel* Label34;
  TLabel* Label91;
  TLabel* Label86;
  TLabel* Label15;
  TLabel* Label10;
  TImage* Image15;
  TImage* Image11;
  TImage* Image27;
  TLabel* Label23;
  TLabel* Label35;
  TLabel* Label87;
  TLabel* Label83;
  TLabel* Label11;
  TLabel* Label7;
  TImage* Image17;
  TImage* Image13;
  TImage* Image28;
  TLabel* Label22;
  TLabel* Label36;
  TLabel* Label89;
  TLabel* Label85;
  TLabel* Label13;
  TLabel* Label9;
  TImage* Image24;
  TImage* Image23;
  TImage* Image29;
  TLabel* Label21;
  TLabel* Label37;
  TLabel* Label93;
  TLabel* Label95;
  TLabel* Label20;
  TLabel* Label19;
  TImage* Image20;
  TImage* Image21;
  TImage* Image30;
  TLabel* Label18;
  TLabel* Label38;
  TLabel* Label92;
  TLabel* Label94;
  TLabel* Label16;
  TLabel* Label17;
};
