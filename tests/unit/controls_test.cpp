/*
 * Checks at compile time which control properties can be assigned, and at run time when a scroll
 * bar and a drop-down raise their change events. A small form records the events, and the tests
 * drive its controls directly and read the records without showing the window. The expected counts
 * add up through each test, so adding or moving a step shifts the later ones.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/forms.h"

namespace {

// What is fixed at creation or derived by the platform takes no write; what a
// window may change does.
template <class P, class V>
constexpr bool kWritable = std::is_assignable_v<P&, V>;
// Asks whether an assignment would compile, so no control is created, and a property that gains or
// loses its setter stops the build.
static_assert(kWritable<decltype(TControl::Left), int> && kWritable<decltype(TPanel::Color), TColor>);
static_assert(kWritable<decltype(TComboBox::Text), String> && kWritable<decltype(TForm::FormStyle), TFormStyle>);
static_assert(!kWritable<decltype(TControl::Name), String> && !kWritable<decltype(TPanel::Caption), String>);
static_assert(!kWritable<decltype(TForm::ClientWidth), int> &&
              !kWritable<decltype(TComboBox::Items), std::vector<String>>);

// A window with one scroll bar and one drop-down that count their change events.
class Counted : public TForm {
 public:
  Counted() : TForm({.ClientWidth = 100, .ClientHeight = 100, .BorderStyle = bsNone}) {
    bar = new TScrollBar({.Parent = this,
                          .Left = 0,
                          .Top = 0,
                          .Width = 16,
                          .Height = 90,
                          .Kind = sbVertical,
                          .Min = 214,
                          .Max = 768,
                          .Position = 300,
                          .OnChange = [this](TObject*) { ++bar_changes; }});
    drop = new TComboBox({.Parent = this,
                          .Left = 20,
                          .Top = 0,
                          .Width = 39,
                          .Height = 22,
                          .Items = {"2", "3", "4"},
                          .Text = "row",
                          .OnChange = [this](TObject*) { changes.push_back(drop->Text); }});
  }
  TScrollBar* bar;
  TComboBox* drop;
  // Initialised before the constructor body creates the controls, so an event raised while they
  // load would be counted.
  int bar_changes = 0;
  std::vector<String> changes;
};

TEST(ScrollBar, ChangeFiresOnceForEachChangeOfPositionAndNeverAtLoad) {
  Counted form;
  EXPECT_EQ(form.bar_changes, 0) << "loading the stored position runs no handler";
  EXPECT_EQ(form.bar->Position, 300);
  form.bar->Position = 300;
  EXPECT_EQ(form.bar_changes, 0) << "the same position again is no change";
  form.bar->Position = 301;
  EXPECT_EQ(form.bar_changes, 1);
  form.bar->Position = 5000;
  EXPECT_EQ(form.bar->Position, 768) << "the position never leaves Min to Max";
  // Clamps to 768, where the bar already stands, so the count stays at the 2 reached by the step
  // to 5000.
  form.bar->Position = 9999;
  EXPECT_EQ(form.bar_changes, 2);
  form.bar->Position = 0;
  EXPECT_EQ(form.bar->Position, 214);
  EXPECT_EQ(form.bar_changes, 3);
}

TEST(ComboBox, ChangeFiresForEachNewChoiceAfterTheTextIsSetAndForEachEdit) {
  Counted form;
  EXPECT_TRUE(form.changes.empty()) << "no change at load";
  form.drop->SelectItem(1);
  form.drop->SelectItem(1);
  form.drop->EditText("31");
  form.drop->EditText("31");
  form.drop->SelectItem(1);
  form.drop->SelectItem(2);
  // Indexes start at 0, so item 1 is "3". Choosing it again adds nothing, while the repeated edit
  // to "31" is recorded twice.
  EXPECT_EQ(form.changes, (std::vector<String>{"3", "31", "31", "3", "4"}));
  EXPECT_EQ(form.drop->Items, (std::vector<String>{"2", "3", "4"})) << "typed text never enters the list";
  form.drop->Text = "x";  // set by the program: no change event
  EXPECT_EQ(form.changes.size(), 5u);
}

}  // namespace
