#pragma once
// The controls a window is laid out from. Images and labels are painted on
// their parent's surface and take no press of their own; the others are
// windows of their own, each later sibling above the earlier ones.
//
// Every name a window reads or writes on a control or form is a property
// ("far_edge->Top = P - 1", "division_box->Text"), read-only where the value is
// fixed at creation or derived by the platform; what a control does is a
// method (SetBounds, SetFocus, Close); an event is its On... handler, set
// from the layout.
#include <functional>
#include <vector>

#include "platform/graphics.h"
#include "platform/property.h"
#include "platform/system.h"
#include "platform/winapi.h"

class TWinControl;
class TForm;
struct NativeWidget;   // the platform's window behind a windowed control
struct NativePainter;  // the platform's painter, handed to painted controls

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Where a control sits, the first fields of every control's Props: its stored
// name (its Name property), its parent, and its bounds in the parent's client
// area. A macro, since a layout names each field (.Name = ...), which a base
// struct's fields cannot be.
#define CONTROL_PLACE_PROPS      \
  const char* Name = "";         \
  TWinControl* Parent = nullptr; \
  int Left = 0, Top = 0, Width = 0, Height = 0

// Runs an event handler; an exception that leaves it is shown by the
// application's default error display and the program carries on.
void FireEvent(const TNotifyEvent& handler, TObject* sender);

class TControl : public TObject {
  // What the properties below go through.
  int GetLeft() const { return left_; }
  int GetTop() const { return top_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  bool GetEnabled() const { return enabled_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  void SetEnabled(bool enabled);
  const String& GetName() const { return name_; }
  const String& GetAccessibleName() const { return accessible_name_; }
  TWinControl* GetParent() const { return parent_; }
  TRect GetBoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

 public:
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  virtual void SetBounds(int left, int top, int width, int height);

  // Relative to the parent's client area (the screen, for a form).
  Property<TControl, int, &TControl::GetLeft, &TControl::SetLeft> Left{this};
  Property<TControl, int, &TControl::GetTop, &TControl::SetTop> Top{this};
  Property<TControl, int, &TControl::GetWidth, &TControl::SetWidth> Width{this};
  Property<TControl, int, &TControl::GetHeight, &TControl::SetHeight> Height{this};
  Property<TControl, bool, &TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
  Property<TControl, const String&, &TControl::GetName> Name{this};
  // What a screen reader calls the control: what it does or shows. A control
  // without one is none of a screen reader's business (a line, the strip, a
  // panel that only holds others: what it holds stands in its place).
  Property<TControl, const String&, &TControl::GetAccessibleName> AccessibleName{this};
  Property<TControl, TWinControl*, &TControl::GetParent> Parent{this};
  Property<TControl, TRect, &TControl::GetBoundsRect> BoundsRect{this};

 protected:
  TControl(TWinControl* parent, String name, int left, int top, int width, int height);
  virtual void BoundsChanged(const TRect& old) = 0;
  virtual void EnabledChanged() {}

  const String name_;
  String accessible_name_;  // from the derived control's Props
  int left_, top_, width_, height_;
  bool enabled_ = true;
  TWinControl* parent_;
};

class TGraphicControl : public TControl {
 public:
  virtual void Paint(NativePainter* painter) const = 0;

 protected:
  using TControl::TControl;
  void BoundsChanged(const TRect& old) override;
  void Invalidate() const;
};

class TWinControl : public TControl {
  int GetControlCount() const { return static_cast<int>(controls_.size()); }
  bool GetFocused() const;
  bool GetShowing() const;

 public:
  ~TWinControl() override;

  // Every direct child, windowed or not, in creation order.
  Property<TWinControl, int, &TWinControl::GetControlCount> ControlCount{this};
  struct ControlList {
    const TWinControl* owner;
    TControl* operator[](int i) const { return owner->controls_.at(static_cast<std::size_t>(i)); }
  };
  const ControlList Controls{this};

  Property<TWinControl, bool, &TWinControl::GetFocused> Focused{this};
  Property<TWinControl, bool, &TWinControl::GetShowing> Showing{this};  // on the screen, it and all its parents
  void SetFocus();
  // What the control paints now, with its children, as a picture its size.
  TBitmap Snapshot() const;
  NativeWidget* Native() const { return widget_; }  // for the platform's own code
  // Called once when the form is first shown and its child windows come to life.
  virtual void CreateWnd();

 protected:
  TWinControl(TWinControl* parent, String name, int left, int top, int width, int height);
  // The derived control hands over its window once it has made it.
  void AttachNative(NativeWidget* widget);
  void BoundsChanged(const TRect& old) override;
  void EnabledChanged() override;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
  NativeWidget* widget_ = nullptr;
};

// ---------------------------------------------------------------------------

class TImage : public TGraphicControl {
  const TBitmap& GetPicture() const { return picture_; }

 public:
  struct Props {
    CONTROL_PLACE_PROPS;
    TBitmap Picture;  // drawn at natural size from the top-left, cut to the control
  };
  explicit TImage(const Props& p);
  Property<TImage, const TBitmap&, &TImage::GetPicture> Picture{this};
  void Paint(NativePainter* painter) const override;

 protected:
  void BoundsChanged(const TRect& old) override;

 private:
  const TBitmap picture_;
};

class TLabel : public TGraphicControl {
  String GetCaption() const { return caption_; }
  void SetCaption(String text);

 public:
  struct Props {
    CONTROL_PLACE_PROPS;
    TColor Color = clBtnFace;
    bool Transparent = false;
    TFont Font;
    bool AutoSize = true;
    int MinWidth = 0;  // Constraints.MinWidth
    String Caption;
    const char* AccessibleName = "";
  };
  explicit TLabel(const Props& p);

  Property<TLabel, String, &TLabel::GetCaption, &TLabel::SetCaption> Caption{this};
  void Paint(NativePainter* painter) const override;

 private:
  void FitToText();
  String caption_;
  TColor color_;
  bool transparent_, autosize_;
  int min_width_;
  TFont font_;
};

enum TBevelCut { bvNone, bvRaised };

class TPanel : public TWinControl {
  TColor GetColor() const { return color_; }
  void SetColor(TColor c);
  TBevelCut GetBevelOuter() const { return bevel_; }
  const String& GetCaption() const { return caption_; }

 public:
  struct Props {
    CONTROL_PLACE_PROPS;
    TColor Color = clBtnFace;
    TBevelCut BevelOuter = bvRaised;  // 1 pixel wide
    String Caption;                   // centred across and down, in the parent's font, cut at the panel's edges
    TNotifyEvent OnClick;
    const char* AccessibleName = "";  // a panel with one is a button to a screen reader
  };
  explicit TPanel(const Props& p);

  Property<TPanel, TColor, &TPanel::GetColor, &TPanel::SetColor> Color{this};
  Property<TPanel, TBevelCut, &TPanel::GetBevelOuter> BevelOuter{this};
  Property<TPanel, const String&, &TPanel::GetCaption> Caption{this};
  TNotifyEvent OnClick;

 private:
  const String caption_;
  TColor color_;
  TBevelCut bevel_;
};

// A push button that shows one of the two images of its glyph and no text:
// the first while enabled, the second while disabled. It takes the focus only
// from the mouse.
class TBitBtn : public TWinControl {
  const TBitmap& GetGlyph() const { return glyph_; }
  int GetNumGlyphs() const { return num_glyphs_; }

 public:
  struct Props {
    CONTROL_PLACE_PROPS;
    TBitmap Glyph;  // NumGlyphs images side by side
    int NumGlyphs = 2;
    TNotifyEvent OnClick;
    const char* AccessibleName = "";
  };
  explicit TBitBtn(const Props& p);

  Property<TBitBtn, const TBitmap&, &TBitBtn::GetGlyph> Glyph{this};
  Property<TBitBtn, int, &TBitBtn::GetNumGlyphs> NumGlyphs{this};
  TNotifyEvent OnClick;

  // Where image pixel (x, y) lands on a button of this size, before pressing.
  static TPoint GlyphOffset(int width, int height);

 private:
  const TBitmap glyph_;
  const int num_glyphs_;
};

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBar : public TWinControl {
  int GetPosition() const;
  void SetPosition(int v);
  int GetMax() const;

 public:
  struct Props {
    CONTROL_PLACE_PROPS;
    TScrollBarKind Kind = sbHorizontal;
    int Min = 0, Max = 100, Position = 0;
    int PageSize = 0, SmallChange = 1, LargeChange = 1;
    TNotifyEvent OnChange;  // connected after Min, Max and Position are loaded
    const char* AccessibleName = "";
  };
  explicit TScrollBar(const Props& p);

  Property<TScrollBar, int, &TScrollBar::GetPosition, &TScrollBar::SetPosition> Position{this};
  Property<TScrollBar, int, &TScrollBar::GetMax> Max{this};
  TNotifyEvent OnChange;

  // A vertical scroll bar window comes to life at the desktop's standard
  // width, keeping its right edge; a horizontal one keeps its laid-out height.
  void CreateWnd() override;
  static int StandardThickness();

 private:
  TScrollBarKind kind_;
};

enum TComboBoxStyle { csDropDown };

// An editable drop-down. Its change event fires once for each choice from the
// list that changes the text (after the edit text has been set to the item)
// and once after each edit the user makes; never for Enter, a focus change or
// closing. Typed text never enters the list. A tab stop takes the focus when
// its window becomes active with nothing focused. When the first focus it
// takes is not by the mouse, its whole text is selected, so the first key
// typed replaces it.
class TComboBox : public TWinControl {
  String GetText() const;
  void SetText(String text);
  std::vector<String> GetItems() const;
  bool GetTabStop() const { return tab_stop_; }

 public:
  struct Props {
    CONTROL_PLACE_PROPS;
    TComboBoxStyle Style = csDropDown;
    TColor Color = clWindow;
    TFont Font;
    std::vector<String> Items;
    String Text;
    int ItemHeight = 14;  // of each row of the list
    int DropDownCount = 8;
    bool Sorted = false;
    bool TabStop = false;
    TNotifyEvent OnChange;
    const char* AccessibleName = "";
  };
  explicit TComboBox(const Props& p);

  Property<TComboBox, String, &TComboBox::GetText, &TComboBox::SetText> Text{this};
  Property<TComboBox, std::vector<String>, &TComboBox::GetItems> Items{this};
  Property<TComboBox, bool, &TComboBox::GetTabStop> TabStop{this};
  TNotifyEvent OnChange;

  // What the user does, for callers without a mouse or keyboard (tests).
  void SelectItem(int index);
  void EditText(String text);

 private:
  const bool tab_stop_;
};
