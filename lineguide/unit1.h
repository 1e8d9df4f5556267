#pragma once
// The line guide's window: one long horizontal line running right from the
// top edge of a short stripe strip that carries the toolbar.
#include "platform/forms.h"

class TForm1 : public TForm {
 public:
  TForm1();

  // The layout, in stored order (creation order; later windows lie above).
  TImage* Image25;
  TPanel* Panel1;
  TBitBtn* BitBtn3;
  TBitBtn* BitBtn4;
  TBitBtn* BitBtn6;
  TBitBtn* BitBtn7;
  TPanel* Panel3;
  TPanel* Panel2;
  TPanel* Panel4;
  TPanel* Panel6;
  TPanel* Panel7;
  TPanel* Panel8;
  TPanel* Panel9;
  TPanel* Panel10;
  TPanel* Panel11;
  TPanel* Panel12;
  TPanel* Panel13;

  void FormCreate(TObject* Sender);
  void WMNCHitTest(TWMNCHitTest& Message) override;
  void Panel2Click(TObject* Sender);
  void Panel3Click(TObject* Sender);
  void BitBtn3Click(TObject* Sender);
  void BitBtn4Click(TObject* Sender);
  void BitBtn6Click(TObject* Sender);
  void BitBtn7Click(TObject* Sender);
};

extern TForm1* Form1;
extern bool TopMost;
