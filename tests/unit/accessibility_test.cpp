// What a screen reader is told about a window, asked of the toolkit's
// accessibility layer in process.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/qt/accessibility.h"
#include "platform/qt/native.h"

namespace {

// A window with a named button in a panel, a nameless line and a named chip.
class Described : public TForm {
 public:
  Described() : TForm({.ClientWidth = 80, .ClientHeight = 40, .BorderStyle = bsNone}) {
    auto* panel = new TPanel({.Name = "Panel1", .Parent = this, .Width = 30, .Height = 20});
    new TBitBtn({.Name = "BitBtn7", .Parent = panel, .Width = 12, .Height = 13, .AccessibleName = "Close"});
    new TPanel({.Name = "Panel2", .Parent = this, .Left = 40, .Width = 1, .Height = 40});
    new TPanel({.Name = "Panel3", .Parent = this, .Left = 50, .Width = 8, .Height = 8, .AccessibleName = "Red"});
  }
};

std::vector<std::string> ChildNames(QAccessibleInterface* frame) {
  std::vector<std::string> names;
  for (int i = 0; i < frame->childCount(); ++i) names.push_back(frame->child(i)->text(QAccessible::Name).toStdString());
  return names;
}

TEST(Accessibility, TheWindowIsAFrameNamedAfterTheProgramOfItsNamedControls) {
  Described form;
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(Q(form.Native()));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->role(), QAccessible::Window);
  EXPECT_EQ(frame->text(QAccessible::Name).toStdString(), Application->Title);
  EXPECT_EQ(ChildNames(frame), (std::vector<std::string>{"Close", "Red"}));
}

// The toolkit keeps the first description it made of a window; one it made
// before the window became a control's (as Qt 6.8 does while the form's
// window is set up) gives way to the control's own.
TEST(Accessibility, ADescriptionTheToolkitMadeBeforeTheWindowWasOursGivesWayToOurs) {
  Described form;
  QWidget early;
  QAccessibleInterface* toolkits = QAccessible::queryAccessibleInterface(&early);
  ASSERT_NE(toolkits, nullptr);
  ASSERT_NE(toolkits->text(QAccessible::Name).toStdString(), Application->Title);
  AccessibleControlMade(&early, &form);
  QAccessibleInterface* now = QAccessible::queryAccessibleInterface(&early);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->role(), QAccessible::Window);
  EXPECT_EQ(now->text(QAccessible::Name).toStdString(), Application->Title);
  EXPECT_EQ(ChildNames(now), (std::vector<std::string>{"Close", "Red"}));
  AccessibleControlGone(&early);
}

}  // namespace
