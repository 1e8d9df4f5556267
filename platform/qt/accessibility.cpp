#include "platform/qt/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <unordered_map>
#include <vector>

#include "platform/qt/native.h"

namespace {

// Which control each of our windows belongs to. The toolkit's own widgets
// inside a control (a drop-down's field and list) and its own windows (the
// error box) are not here, and keep the toolkit's descriptions.
std::unordered_map<const QObject*, TWinControl*>& Controls() {
  static std::unordered_map<const QObject*, TWinControl*> controls;
  return controls;
}

// The labels' descriptions, made once each and kept by the toolkit: a label
// has no window of its own to hang one on. Each goes with the window it
// lies on, which outlives the label itself by a moment.
struct LabelEntry {
  const QWidget* surface;
  QAccessible::Id id;
};
std::unordered_map<const TControl*, LabelEntry>& Labels() {
  static std::unordered_map<const TControl*, LabelEntry> labels;
  return labels;
}

QString ToQString(const String& text) { return QString::fromStdString(text); }

TForm* FormOf(const TControl& control) {
  const TControl* c = &control;
  while (c->Parent != nullptr) c = c->Parent;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

QAccessibleInterface* InterfaceOf(TControl* control);

QAccessibleInterface* FrameOf(const TControl& control) {
  TForm* form = FormOf(control);
  return form != nullptr ? QAccessible::queryAccessibleInterface(Q(form->Native())) : nullptr;
}

// The window: a frame named after the program, whose children are the named
// controls wherever they lie.
class FrameInterface final : public QAccessibleWidget {
 public:
  FrameInterface(QWidget* widget, TForm* form) : QAccessibleWidget(widget, QAccessible::Window), form_(form) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return ToQString(Application->Title);
    if (t == QAccessible::Description) return ToQString(form_->AccessibleDescription());
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return static_cast<int>(Named().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<TControl*> named = Named();
    return index >= 0 && index < static_cast<int>(named.size()) ? InterfaceOf(named[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<TControl*> named = Named();
    for (int i = 0; i < static_cast<int>(named.size()); ++i)
      if (InterfaceOf(named[i]) == child) return i;
    return -1;
  }
  // Of the named controls under the point, the one on top: later ones lie
  // above earlier ones.
  QAccessibleInterface* childAt(int x, int y) const override {
    const std::vector<TControl*> named = Named();
    for (auto it = named.rbegin(); it != named.rend(); ++it)
      if (QAccessibleInterface* c = InterfaceOf(*it); c != nullptr && c->rect().contains(x, y)) return c;
    return nullptr;
  }

 private:
  std::vector<TControl*> Named() const {
    std::vector<TControl*> named;
    Collect(*form_, named);
    return named;
  }
  static void Collect(const TWinControl& owner, std::vector<TControl*>& named) {
    for (int i = 0; i < owner.ControlCount; ++i) {
      TControl* c = owner.Controls[i];
      if (!c->AccessibleName->empty())
        named.push_back(c);
      else if (auto* holder = dynamic_cast<TWinControl*>(c))
        Collect(*holder, named);
    }
  }

  TForm* form_;
};

// A tool button or a colour chip: a push button whose one action is its
// click. A button the form says is on or off is a toggle, and its action
// toggles; a chip the form says is on or off is one of a set of choices, and
// its action is a press.
class PressableInterface final : public QAccessibleWidget {
 public:
  PressableInterface(QWidget* widget, TWinControl* control, TNotifyEvent* click, bool toggles)
      : QAccessibleWidget(widget, QAccessible::Button), control_(control), click_(click), toggles_(toggles) {}

  // The frame, whatever panel holds the control.
  QAccessibleInterface* parent() const override { return FrameOf(*control_); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return ToQString(control_->AccessibleName);
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (const std::optional<bool> checked = Checked()) {
      s.checkable = true;
      s.checked = *checked;
    }
    return s;
  }
  QStringList actionNames() const override { return {Action()}; }
  void doAction(const QString& name) override {
    if (name == Action() && control_->Enabled) FireEvent(*click_, control_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  std::optional<bool> Checked() const {
    TForm* form = FormOf(*control_);
    return form != nullptr ? form->AccessibleChecked(*control_) : std::nullopt;
  }
  QString Action() const { return toggles_ && Checked() ? toggleAction() : pressAction(); }

  TWinControl* control_;
  TNotifyEvent* click_;
  const bool toggles_;
};

// The drop-down: the toolkit's editable combo box, its list and its field,
// under the name of what it sets. The toolkit's own description would take
// the field's text for its name.
class DropDownInterface final : public QAccessibleWidget {
 public:
  DropDownInterface(QComboBox* combo, TComboBox* control)
      : QAccessibleWidget(combo, QAccessible::ComboBox), control_(control) {}

  int childCount() const override { return 2; }  // the list, then the field
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1) return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child->object() == Combo()->view()) return 0;
    if (child->object() == Combo()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QLineEdit* field = Combo()->lineEdit();
    return QRect(field->mapToGlobal(QPoint(0, 0)), field->size()).contains(x, y) ? child(1) : nullptr;
  }
  // The drop-down stands in for its field, which takes the keys.
  QAccessibleInterface* focusChild() const override { return Combo()->hasFocus() ? child(1) : nullptr; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return ToQString(control_->AccessibleName);
    if (t == QAccessible::Value) return Combo()->lineEdit()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Combo()->view()->isVisible();
    s.editable = true;
    return s;
  }
  // Opens the list, or closes it, as its arrow does.
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& name) override {
    if (name != showMenuAction() && name != pressAction()) return;
    if (Combo()->view()->isVisible())
      Combo()->hidePopup();
    else
      Combo()->showPopup();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
  TComboBox* control_;
};

// A named label: static text named for what it shows, its description the
// text it shows now. It lies on its parent's surface, so that window says
// where it is and whether it shows.
class LabelInterface final : public QAccessibleInterface {
 public:
  explicit LabelInterface(TLabel* label) : label_(label), surface_(Q(label->Parent->Native())) {}

  bool isValid() const override { return !surface_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return isValid() ? surface_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return isValid() ? FrameOf(*label_) : nullptr; }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return ToQString(label_->AccessibleName);
    if (t == QAccessible::Description) return ToQString(label_->Caption).trimmed();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    return {surface_->mapToGlobal(QPoint(label_->Left, label_->Top)), QSize(label_->Width, label_->Height)};
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = !isValid() || !surface_->isVisible();
    s.readOnly = true;
    return s;
  }

 private:
  TLabel* label_;
  QPointer<QWidget> surface_;
};

// Stands for a control a screen reader has no business with. The frame never
// lists it, and the toolkit drops what it would tell about an interface that
// is not valid (a line shown or moved).
class IgnoredInterface final : public QAccessibleObject {
 public:
  explicit IgnoredInterface(QWidget* widget) : QAccessibleObject(widget) {}

  bool isValid() const override { return false; }
  QAccessibleInterface* parent() const override { return nullptr; }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::NoRole; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = true;
    return s;
  }
};

QAccessibleInterface* InterfaceOf(TControl* control) {
  if (auto* windowed = dynamic_cast<TWinControl*>(control))
    return QAccessible::queryAccessibleInterface(Q(windowed->Native()));
  auto* label = dynamic_cast<TLabel*>(control);
  if (label == nullptr) return nullptr;  // an image names nothing a user can do
  auto [at, made] = Labels().try_emplace(label, LabelEntry{Q(label->Parent->Native()), 0});
  if (made) at->second.id = QAccessible::registerAccessibleInterface(new LabelInterface(label));
  return QAccessible::accessibleInterface(at->second.id);
}

// Whether `control` is described by us rather than by the toolkit: every
// control but the scroll bar.
bool DescribedHere(TWinControl* control) {
  return dynamic_cast<TForm*>(control) != nullptr || control->AccessibleName->empty() ||
         dynamic_cast<TBitBtn*>(control) != nullptr || dynamic_cast<TPanel*>(control) != nullptr ||
         dynamic_cast<TComboBox*>(control) != nullptr;
}

bool MadeHere(QAccessibleInterface* i) {
  return dynamic_cast<FrameInterface*>(i) != nullptr || dynamic_cast<PressableInterface*>(i) != nullptr ||
         dynamic_cast<DropDownInterface*>(i) != nullptr || dynamic_cast<IgnoredInterface*>(i) != nullptr;
}

// Asked for each class an object is, from its own up; the first answer
// stands for the object from then on.
QAccessibleInterface* DescribeControl(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  const auto found = Controls().find(object);
  if (found == Controls().end()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  TWinControl* control = found->second;
  if (!DescribedHere(control)) return nullptr;
  if (auto* form = dynamic_cast<TForm*>(control)) return new FrameInterface(widget, form);
  if (control->AccessibleName->empty()) return new IgnoredInterface(widget);
  if (auto* button = dynamic_cast<TBitBtn*>(control))
    return new PressableInterface(widget, button, &button->OnClick, true);
  if (auto* chip = dynamic_cast<TPanel*>(control)) return new PressableInterface(widget, chip, &chip->OnClick, false);
  if (auto* drop_down = dynamic_cast<TComboBox*>(control))
    return new DropDownInterface(static_cast<QComboBox*>(widget), drop_down);
  return nullptr;  // the scroll bar: the toolkit's own, named once it shows
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(&DescribeControl); }

void AccessibleControlMade(QWidget* widget, TWinControl* control) {
  Controls()[widget] = control;
  // The toolkit keeps the first description it made of a window, and may ask
  // for one before the window is ours here (Qt 6.8 does, while the window is
  // set up): such a description is the toolkit's own, and gives way to ours.
  QAccessibleInterface* now = QAccessible::queryAccessibleInterface(widget);
  if (now == nullptr || MadeHere(now) || !DescribedHere(control)) return;
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(now));
  QAccessible::queryAccessibleInterface(widget);
}

void AccessibleControlGone(QWidget* widget) {
  Controls().erase(widget);
  for (auto it = Labels().begin(); it != Labels().end();)
    if (it->second.surface == widget) {
      QAccessible::deleteAccessibleInterface(it->second.id);
      it = Labels().erase(it);
    } else {
      ++it;
    }
}
