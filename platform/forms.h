#pragma once
// The form (a top-level window) and the application object.
#include <new>
#include <optional>

#include "platform/controls.h"

// A form is frameless: no frame and no title bar, so its client area is the
// whole window.
enum TFormBorderStyle { bsNone };
enum TPosition { poDesigned, poDesktopCenter };
enum TFormStyle { fsNormal, fsStayOnTop };

// A key, by its virtual-key code: letters and digits are their upper-case
// character, the keypad's digits and signs have codes of their own, and the
// key that types "=" and "+" is VK_OEM_PLUS whichever of the two it types.
using WORD = unsigned short;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_PRIOR = 0x21, VK_NEXT = 0x22;  // Page Up, Page Down
constexpr WORD VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr WORD VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69;
constexpr WORD VK_ADD = 0x6B, VK_SUBTRACT = 0x6D;  // the keypad's + and -
constexpr WORD VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;

// The modifier keys held with a key, a set of these.
enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

class TForm : public TWinControl {
  int GetClientWidth() const { return width_; }
  int GetClientHeight() const { return height_; }
  TFormStyle GetFormStyle() const { return style_; }
  void SetFormStyle(TFormStyle style);
  HWND GetHandle() const { return reinterpret_cast<HWND>(const_cast<TForm*>(this)); }
  TPosition GetPosition() const { return position_; }
  TColor GetColor() const { return color_; }

 public:
  struct Props {
    String Caption = "Form1";  // never shown: no title bar, and the window list shows the application's title
    int Left = 0, Top = 0;
    int ClientWidth = 0, ClientHeight = 0;
    TFormBorderStyle BorderStyle = bsNone;
    unsigned BorderIcons = 0;  // the empty set: there is no frame to carry them
    TPosition Position = poDesigned;
    TColor Color = clBtnFace;
    TFont Font;
    TBitmap Icon;
    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;  // the first activation only
  };
  explicit TForm(const Props& p);
  ~TForm() override;

  Property<TForm, int, &TForm::GetClientWidth> ClientWidth{this};
  Property<TForm, int, &TForm::GetClientHeight> ClientHeight{this};
  Property<TForm, TFormStyle, &TForm::GetFormStyle, &TForm::SetFormStyle> FormStyle{this};
  Property<TForm, HWND, &TForm::GetHandle> Handle{this};
  static TForm* FromHandle(HWND handle) { return reinterpret_cast<TForm*>(handle); }
  // How the first showing places the window; poDesigned from then on.
  Property<TForm, TPosition, &TForm::GetPosition> Position{this};
  Property<TForm, TColor, &TForm::GetColor> Color{this};

  void SetBounds(int left, int top, int width, int height) override;
  // The largest client area the window grows to: its buffer keeps room to
  // grow within it, so that growing step by step allocates nothing.
  void SetLargestClientSize(int width, int height);
  // Runs OnClose once, while the window still stands where it was, then hides
  // it; the main window's close ends the program.
  void Close();
  // Places the window by its Position, shows it and activates it.
  void Show();
  // The first showing puts the window's top-left corner at this point of the
  // screen, whatever its Position says.
  void OpenAt(int left, int top);
  bool HasBeenShown() const { return shown_once_; }

  // The window's one message handler: the hit test for a point of the form's
  // own surface. The default processing answers HTCLIENT.
  virtual void WMNCHitTest(TWMNCHitTest& Message) { DefaultHandler(Message); }
  void DefaultHandler(TWMNCHitTest& Message);

  // A key pressed while the window is active that no focused control takes
  // (the drop-down keeps its text keys and arrows, the scroll bar its arrows).
  // A form that acts on the key sets Key to 0.
  virtual void KeyDown(WORD& /*Key*/, TShiftState /*Shift*/) {}

  // For a screen reader: whether `control`, a toggle or one of a set of
  // choices, is on now; nothing for a control that is neither.
  virtual std::optional<bool> AccessibleChecked(const TControl& /*control*/) { return std::nullopt; }
  // For a screen reader: what the window itself tells, beyond its name.
  virtual String AccessibleDescription() { return ""; }

  // Runs the creation handler, through the default error display.
  void DoCreate();
  void DoActivate();
  // For the form's own window: the user moved it.
  void WindowMoved(int left, int top);

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TNotifyEvent OnClose;

 protected:
  // Binds a handler of the derived form: .OnClick = Handler(&RowGuideWindow::NudgeLeftClick)
  template <class F>
  TNotifyEvent Handler(void (F::*method)(TObject*)) {
    F* self = static_cast<F*>(this);
    return [self, method](TObject* sender) { (self->*method)(sender); };
  }

 private:
  // The application takes its icon from its main window.
  friend class TApplication;
  const TBitmap& Icon() const { return icon_; }

  TPosition position_;
  TFormStyle style_ = fsNormal;
  TColor color_;
  TBitmap icon_;
  bool activated_once_ = false;
  bool shown_once_ = false;
  bool open_exactly_ = false;
  bool closed_ = false;
};

class TApplication : public TObject {
 public:
  void Initialize();
  // The global is set first, then the form is built from its layout, then its
  // creation handler runs. The first form is the main window.
  // A constructor that throws leaves the global null and the storage freed;
  // its exception is shown and the program ends with status 1.
  template <class T>
  void CreateForm(T*& reference) {
    Initialize();
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
      form = new (memory) T();
    } catch (...) {
      reference = nullptr;
      ::operator delete(memory);
      FormNotCreated();
      return;
    }
    AddForm(form);
    form->DoCreate();
  }
  // Shows the main window and handles messages until Terminate. Returns the
  // process exit status.
  int Run();
  void Terminate();

  // An exception that left a handler: OnException when set, else the
  // default display.
  void HandleException(const Exception& e);
  std::function<void(TObject* Sender, const Exception& e)> OnException;

  // The default display of an exception that left a handler: a modal box
  // with the stop icon and OK, titled with the title, the message as plain
  // text with a full stop added.
  void ShowException(const Exception& e);

  String Title;  // the program file's name, as the title rule gives it
  TForm* MainForm = nullptr;

 private:
  void AddForm(TForm* form);
  void FormNotCreated() noexcept;  // inside CreateForm's catch block
  bool initialized_ = false;
  int exit_status_ = 0;
  bool terminated_ = false;
};

extern TApplication* Application;

// The program file's name without folder and extension, every letter after
// the first in lower case.
String TitleFromFileName(const String& path);

// What the error box shows for a message: the message with a full stop, in a
// paragraph that reads left to right (it opens with a left-to-right mark). Every
// character that would change the layout or direction of the text (controls,
// line and paragraph separators, bidirectional and other format characters)
// shows as an escape ("\n", "\u{001B}", "\u{202E}"); the quoted text is set apart
// as a bidirectional isolate and, beyond `quoted_length` characters as shown,
// cut to its start and end around an ellipsis. The message's own words (an
// unquoted message, or what follows the quoted text) are cut in the same way
// only beyond four times kErrorBoxQuotedLength, whatever `quoted_length`.
inline constexpr int kErrorBoxQuotedLength = 40;
String ErrorBoxText(const String& message, int quoted_length = kErrorBoxQuotedLength);
