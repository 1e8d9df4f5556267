#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "platform/qt/accessibility.h"
#include "platform/qt/native.h"

namespace {

// The drop-down's face stands in as the application's while its text field is
// made, so that no face loads that no control shows (docs/developers.md).
class ApplicationFaceWhileMade {
 public:
  explicit ApplicationFaceWhileMade(const QFont& face) : saved_(QApplication::font()) { QApplication::setFont(face); }
  ~ApplicationFaceWhileMade() { QApplication::setFont(saved_); }
  ApplicationFaceWhileMade(const ApplicationFaceWhileMade&) = delete;
  ApplicationFaceWhileMade& operator=(const ApplicationFaceWhileMade&) = delete;

 private:
  const QFont saved_;
};

class ComboWidget final : public QComboBox {
 public:
  ComboWidget(TComboBox* owner, const QFont& face) : owner_(owner) {
    // Known as the drop-down before making its field and list tells a
    // screen reader anything.
    AccessibleControlMade(this, owner);
    setFont(face);
    const ApplicationFaceWhileMade stand_in(face);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // typed text never enters the list
    setCompleter(nullptr);                 // nor is it completed behind the user's back
    setFocusPolicy(Qt::ClickFocus);
    MakeOpaqueOverParent(this);
    lineEdit()->installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) { Selected(i); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { Edited(); });
  }

  // The toolkit also reports a "choice" when Enter or a focus change finds
  // the typed text in the list; only a choice that changes the text counts.
  void Selected(int) {
    if (currentText() == last_text_) return;
    last_text_ = currentText();
    FireEvent(owner_->OnChange, owner_);
  }
  void Edited() {
    last_text_ = lineEdit()->text();
    FireEvent(owner_->OnChange, owner_);
  }
  // Text the program sets is no change event, and no later choice of the
  // same item is one either.
  void SetTextQuietly(const QString& text) {
    setEditText(text);
    last_text_ = text;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    PaintParentUnder(this, e->region());
    QComboBox::paintEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    QComboBox::focusInEvent(e);
    if (focused_once_) return;  // later, the focus comes back to the text as the user left it
    focused_once_ = true;
    if (e->reason() != Qt::MouseFocusReason) lineEdit()->selectAll();
  }
  // Escape leaves the drop-down: the window takes the focus, and with it the
  // keys the drop-down kept (an open list takes Escape first, and closes).
  void keyPressEvent(QKeyEvent* e) override {
    if (!EscapeHandsKeysToWindow(this, e)) QComboBox::keyPressEvent(e);
  }
  // The open list takes the pointer, and with it the leave event of a pointer
  // that picks an item outside the drop-down: the drop-down would go on
  // counting as under the pointer, its arrow shaded (docs/developers.md).
  void hidePopup() override {
    QComboBox::hidePopup();
    if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
    setAttribute(Qt::WA_UnderMouse, false);
    update();
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == lineEdit() && e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QComboBox::eventFilter(watched, e);
  }

 private:
  TComboBox* owner_;
  QString last_text_;  // the text as the last change event (or the program) left it
  bool focused_once_ = false;
};

ComboWidget* Combo(NativeWidget* w) { return static_cast<ComboWidget*>(Q(w)); }

}  // namespace

TComboBox::TComboBox(const Props& p)
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height), tab_stop_(p.TabStop) {
  accessible_name_ = p.AccessibleName;
  auto* combo = new ComboWidget(this, ToQFont(p.Font));
  if (tab_stop_) combo->setFocusPolicy(Qt::StrongFocus);
  QStringList items;
  for (const String& s : p.Items) items << QString::fromStdString(s);
  combo->addItems(items);
  for (int i = 0; i < combo->count(); ++i) combo->setItemData(i, QSize(0, p.ItemHeight), Qt::SizeHintRole);
  if (p.Sorted) combo->model()->sort(0);
  combo->setMaxVisibleItems(std::max(p.DropDownCount, 1));
  QPalette palette = combo->palette();
  palette.setColor(QPalette::Base, ToQColor(p.Color));
  palette.setColor(QPalette::Text, ToQColor(p.Font.Color));
  combo->setPalette(palette);
  combo->setCurrentIndex(-1);
  combo->SetTextQuietly(QString::fromStdString(p.Text));
  AttachNative(N(combo));
  OnChange = p.OnChange;
}

String TComboBox::GetText() const { return Combo(Native())->currentText().toStdString(); }
void TComboBox::SetText(String text) { Combo(Native())->SetTextQuietly(QString::fromStdString(text)); }

std::vector<String> TComboBox::GetItems() const {
  std::vector<String> items;
  for (int i = 0; i < Combo(Native())->count(); ++i) items.push_back(Combo(Native())->itemText(i).toStdString());
  return items;
}

void TComboBox::SelectItem(int index) {
  ComboWidget* combo = Combo(Native());
  combo->setCurrentIndex(index);
  combo->Selected(index);
}

void TComboBox::EditText(String text) {
  ComboWidget* combo = Combo(Native());
  combo->lineEdit()->setText(QString::fromStdString(text));
  combo->Edited();
}
