// The platform's event paths, driven with the toolkit's own events: what the
// window system would deliver for a press, a drag or a key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <stdexcept>

#include "platform/qt/native.h"

namespace {

// Collects what reaches the application's error display.
class EventPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->OnException = [this](TObject*, const Exception& e) { shown.push_back(e.Message); };
  }
  void TearDown() override { Application->OnException = nullptr; }
  std::vector<String> shown;
};

// A frameless form whose own surface answers the hit test as `hit` says.
class Surface : public TForm {
 public:
  explicit Surface(std::function<int()> hit)
      : TForm({.Left = 100, .Top = 100, .ClientWidth = 200, .ClientHeight = 100, .BorderStyle = bsNone}),
        hit_(std::move(hit)) {}
  void WMNCHitTest(TWMNCHitTest& message) override { message.Result = hit_(); }

  // The toolkit's mouse event at window point (x, y).
  void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* w = Q(Native());
    const QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }

 private:
  std::function<int()> hit_;
};

TEST_F(EventPaths, WhateverAHandlerThrowsIsShownAndTheProgramCarriesOn) {
  const struct {
    std::function<void()> fail;
    const char* shown;
  } cases[] = {
      {[] { StrToInt("row"); }, "'row' is not a valid integer value"},
      {[] { throw std::runtime_error("plain"); }, "plain"},
      {[] { throw std::bad_alloc(); }, "Out of memory"},
      {[] { throw 42; }, "Unknown exception"},
      {[] { throw "a C string"; }, "Unknown exception"},
  };
  for (const auto& c : cases) {
    shown.clear();
    EXPECT_NO_THROW(FireEvent([&](TObject*) { c.fail(); }, nullptr)) << c.shown;
    EXPECT_EQ(shown, std::vector<String>{c.shown});
  }
  int after = 0;
  FireEvent([&](TObject*) { ++after; }, nullptr);
  FireEvent(TNotifyEvent{}, nullptr);  // no handler: nothing happens
  EXPECT_EQ(after, 1);
}

TEST_F(EventPaths, WhenTheDisplayItselfFailsTheMessageGoesToStandardError) {
  Application->OnException = [](TObject*, const Exception&) { throw std::runtime_error("display broken"); };
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(FireEvent([](TObject*) { StrToInt("ro"); }, nullptr));
  EXPECT_NO_THROW(FireEvent([](TObject*) { throw 7; }, nullptr));
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("unit_tests: 'ro' is not a valid integer value\n"), std::string::npos) << written;
  EXPECT_NE(written.find("unit_tests: Unknown exception\n"), std::string::npos) << written;
}

// What reaches a terminal never carries the controls of the text it quotes.
TEST_F(EventPaths, AMessageWrittenToStandardErrorShowsItsControlsAsEscapes) {
  ::testing::internal::CaptureStderr();
  Guarded([] { StrToInt("\x1b]0;owned\x07\u202e\xff"); }, Report::StandardError);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "unit_tests: '\\x1b]0;owned\\x07\\u{202e}\\xff' is not a valid integer value\n");
}

TEST_F(EventPaths, AHitTestThatThrowsOnAPressIsShownAndMovesNothing) {
  Surface form([]() -> int { throw std::runtime_error("hit test failed"); });
  EXPECT_NO_THROW(form.Send(QEvent::MouseButtonPress, 20, 20, Qt::LeftButton, Qt::LeftButton));
  EXPECT_EQ(shown, std::vector<String>{"hit test failed"});
  EXPECT_EQ(form.Left, 100);
  EXPECT_EQ(form.Top, 100);
}

TEST_F(EventPaths, ADragEndsWhenTheLeftButtonIsNoLongerHeldEvenIfTheReleaseWasNeverSeen) {
  Surface form([] { return HTCAPTION; });
  // With no window system move to hand it to, the window follows the pointer itself.
  form.Send(QEvent::MouseButtonPress, 20, 20, Qt::LeftButton, Qt::LeftButton);
  const int left = form.Left, top = form.Top;
  form.Send(QEvent::MouseMove, 30, 25, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(form.Left, left + 10);
  EXPECT_EQ(form.Top, top + 5);
  // The release went to a modal box; later the right button is dragged.
  form.Send(QEvent::MouseMove, 60, 60, Qt::NoButton, Qt::RightButton);
  form.Send(QEvent::MouseMove, 90, 80, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(form.Left, left + 10) << "a right-button drag never moves the window";
  EXPECT_EQ(form.Top, top + 5);
  form.Send(QEvent::MouseMove, 120, 90, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(form.Left, left + 10) << "nor does the left button held down later without a press";
}

// A form whose surface drags, laid out as the guides lay out their lines: a
// toolbar panel holding a one-pixel mark, lines one pixel wide and high, a
// line lying over an earlier one, an empty panel and a hidden one.
class Lined : public Surface {
 public:
  Lined() : Surface([] { return HTCAPTION; }) {
    toolbar = Panel({.Name = "Toolbar", .Parent = this, .Left = 0, .Top = 0, .Width = 50, .Height = 50});
    mark = Panel({.Name = "Mark", .Parent = toolbar, .Left = 10, .Top = 10, .Width = 1, .Height = 20});
    upright = Panel({.Name = "Upright", .Parent = this, .Left = 60, .Top = 0, .Width = 1, .Height = 100});
    across = Panel({.Name = "Across", .Parent = this, .Left = 0, .Top = 70, .Width = 200, .Height = 1});
    over = Panel({.Name = "Over", .Parent = this, .Left = 150, .Top = 70, .Width = 20, .Height = 1});
    empty = Panel({.Name = "Empty", .Parent = this, .Left = 120, .Top = 20, .Width = 0, .Height = 10});
    hidden = Panel({.Name = "Hidden", .Parent = this, .Left = 130, .Top = 20, .Width = 10, .Height = 10});
    Q(hidden->Native())->hide();
  }
  TPanel* Panel(TPanel::Props props) {
    const String name = props.Name;
    props.OnClick = [this, name](TObject*) { clicked.push_back(name); };
    return new TPanel(props);
  }
  // A press, a drag of the button held down and its release, at window points.
  // The release comes where the pointer stopped: at the same screen point,
  // so at another window point where the window followed the pointer.
  void PressDragRelease(QPoint from, QPoint to) {
    Send(QEvent::MouseButtonPress, from.x(), from.y(), Qt::LeftButton, Qt::LeftButton);
    const QPoint before(Left, Top);
    Send(QEvent::MouseMove, to.x(), to.y(), Qt::NoButton, Qt::LeftButton);
    const QPoint released = to - (QPoint(Left, Top) - before);
    Send(QEvent::MouseButtonRelease, released.x(), released.y(), Qt::LeftButton, Qt::NoButton);
  }

  TPanel *toolbar, *mark, *upright, *across, *over, *empty, *hidden;
  std::vector<String> clicked;
};

TEST_F(EventPaths, TheControlUnderAPointIsFoundFromTheControlsRectanglesWhateverTheirSize) {
  Lined form;
  const struct {
    QPoint at;
    TWinControl* found;
  } cases[] = {
      {{10, 10}, form.mark},    {{10, 29}, form.mark},    {{11, 10}, form.toolbar}, {{10, 30}, form.toolbar},
      {{49, 49}, form.toolbar}, {{50, 49}, &form},        {{60, 0}, form.upright},  {{60, 99}, form.upright},
      {{59, 50}, &form},        {{61, 50}, &form},        {{0, 70}, form.across},   {{199, 70}, form.across},
      {{5, 69}, &form},         {{5, 71}, &form},         {{60, 70}, form.across},  {{150, 70}, form.over},
      {{169, 70}, form.over},   {{170, 70}, form.across}, {{120, 25}, &form},       {{135, 25}, &form},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowedControlAt(form, c.at), c.found)
        << c.at.x() << "," << c.at.y() << ": " << WindowedControlAt(form, c.at)->Name;
}

// The toolkit may hand a press on a one-pixel line to the window itself; the
// line takes it all the same, as it takes a press the toolkit handed it.
TEST_F(EventPaths, APressOnAOnePixelLineThatReachesTheWindowGoesToTheLineAndDragsNothing) {
  const struct {
    QPoint from, to;
    std::vector<String> clicked;
  } cases[] = {
      {{60, 40}, {60, 41}, {"Upright"}},  // released on the line: its click
      {{60, 40}, {90, 55}, {}},           // dragged off it: no click, and no move
      {{30, 70}, {31, 70}, {"Across"}},
      {{155, 70}, {156, 70}, {"Over"}},  // the later of two lines on top of each other
      {{10, 20}, {10, 21}, {"Mark"}},    // within a panel
  };
  for (const auto& c : cases) {
    Lined form;
    form.PressDragRelease(c.from, c.to);
    EXPECT_EQ(form.Left, 100) << c.from.x() << "," << c.from.y();
    EXPECT_EQ(form.Top, 100) << c.from.x() << "," << c.from.y();
    EXPECT_EQ(form.clicked, c.clicked) << c.from.x() << "," << c.from.y();
  }
  // Beside a line, on the surface, the press still drags.
  Lined form;
  form.PressDragRelease({61, 40}, {91, 55});
  EXPECT_EQ(form.Left, 130);
  EXPECT_EQ(form.Top, 115);
  EXPECT_EQ(form.clicked, std::vector<String>{});
}

// A form whose construction fails half way, after some of its controls exist.
class Unbuildable : public TForm {
 public:
  Unbuildable() : TForm({.ClientWidth = 50, .ClientHeight = 50, .BorderStyle = bsNone}) {
    new TPanel({.Name = "Panel1", .Parent = this, .Width = 10, .Height = 10});
    throw std::runtime_error("no room for the layout");
  }
};

TEST_F(EventPaths, AFormWhoseConstructorThrowsLeavesNoFormAndTheProgramEndsWithStatusOne) {
  Unbuildable* form = reinterpret_cast<Unbuildable*>(0x1);
  EXPECT_NO_THROW(Application->CreateForm(form));
  EXPECT_EQ(form, nullptr) << "the global never points at a dead object";
  EXPECT_EQ(shown, std::vector<String>{"no room for the layout"});
  EXPECT_EQ(Application->MainForm, nullptr);
  EXPECT_EQ(Application->Run(), 1);
}

}  // namespace

namespace {

// A window with a drop-down that records the text of each change event.
class DropDown : public TForm {
 public:
  DropDown() : TForm({.ClientWidth = 100, .ClientHeight = 50, .BorderStyle = bsNone}) {
    combo = new TComboBox({.Parent = this,
                           .Left = 1,
                           .Top = 12,
                           .Width = 39,
                           .Height = 22,
                           .Items = {"2", "3", "4", "5", "6", "7", "8", "9"},
                           .Text = "row",
                           .OnChange = [this](TObject*) { changes.push_back(combo->Text); }});
  }
  QComboBox* Widget() const { return static_cast<QComboBox*>(Q(combo->Native())); }
  // Keys go to the drop-down, as to the focused control.
  void Key(int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(Widget(), &release);
  }
  void FocusLeaves() {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(Widget()->lineEdit(), &out);
  }
  TComboBox* combo;
  std::vector<String> changes;
};

TEST(DropDownChange, FiresOncePerChangeOfTheTextAndNeverForEnterOrAFocusChange) {
  const struct {
    const char* after_typing;
    std::function<void(DropDown&)> act;
  } cases[] = {
      {"Enter", [](DropDown& d) { d.Key(Qt::Key_Return, "\r"); }},
      {"the keypad's Enter", [](DropDown& d) { d.Key(Qt::Key_Enter, "\r"); }},
      {"the focus leaving", [](DropDown& d) { d.FocusLeaves(); }},
      {"Enter, then the focus leaving",
       [](DropDown& d) {
         d.Key(Qt::Key_Return, "\r");
         d.FocusLeaves();
       }},
  };
  for (const auto& c : cases) {
    DropDown d;
    d.Widget()->lineEdit()->selectAll();
    d.Key(Qt::Key_5, "5");
    ASSERT_EQ(d.changes, std::vector<String>{"5"}) << "typing is one change";
    c.act(d);
    EXPECT_EQ(d.changes, std::vector<String>{"5"}) << c.after_typing << " is no change";
    EXPECT_EQ(d.combo->Text, "5");
    EXPECT_EQ(d.combo->Items->size(), 8u) << "nor does it add to the list";
  }
}

TEST(DropDownChange, AChoiceFromTheListFiresWhenItChangesTheText) {
  DropDown d;
  d.Key(Qt::Key_Down);  // the arrow keys walk the list
  d.Key(Qt::Key_Down);
  d.Key(Qt::Key_Up);
  EXPECT_EQ(d.changes, (std::vector<String>{"2", "3", "2"}));
  d.combo->SelectItem(2);
  d.combo->SelectItem(2);
  EXPECT_EQ(d.changes, (std::vector<String>{"2", "3", "2", "4"}));
  d.combo->Text = "7";  // set by the program: no event, and choosing 7 now changes nothing
  d.combo->SelectItem(5);
  EXPECT_EQ(d.changes.size(), 4u);
  d.combo->SelectItem(6);
  EXPECT_EQ(d.changes.back(), "8");
}

}  // namespace
