#pragma once
// The row guide's window: a vertical stripe strip with horizontal guide lines
// to its right, a height between 214 and 768 and 2 to 9 equal rows.
#include "platform/forms.h"
#include "shell/extent.h"

class TForm1 : public TForm {
 public:
  TForm1();

  // The layout, in stored order (creation order; later windows lie above).
  TImage* Image25;
  TPanel* Panel1;
  TLabel* Label1;
  TBitBtn* BitBtn1;
  TBitBtn* BitBtn2;
  TBitBtn* BitBtn3;
  TBitBtn* BitBtn4;
  TBitBtn* BitBtn6;
  TBitBtn* BitBtn7;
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

  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void WMNCHitTest(TWMNCHitTest& Message) override;
  void ScrollBar1Change(TObject* Sender);
  void ComboBox1Change(TObject* Sender);
  void Panel2Click(TObject* Sender);
  void Panel3Click(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
  void BitBtn3Click(TObject* Sender);
  void BitBtn4Click(TObject* Sender);
  void BitBtn6Click(TObject* Sender);
  void BitBtn7Click(TObject* Sender);

 private:
  ExtentGuide Guide();
  void ThinScrollBar();
};

extern TForm1* Form1;
extern bool TopMost;
extern int DivisionCount;
