#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QStaticText>
#include <QStyle>
#include <algorithm>

#include "platform/qt/native.h"
#include "platform/toolbutton.h"

// --- the control tree --------------------------------------------------------

TControl::TControl(TWinControl* parent, String name, int left, int top, int width, int height)
    : Name(std::move(name)), left_(left), top_(top), width_(width), height_(height), parent_(parent) {
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

TControl::~TControl() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->controls_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const TRect old = BoundsRect();
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left, top_ = top, width_ = width, height_ = height;
  BoundsChanged(old);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  EnabledChanged();
}

void TGraphicControl::BoundsChanged(const TRect& old) {
  if (parent_ == nullptr || parent_->Native() == nullptr) return;
  Q(parent_->Native())->update(QRect(old.Left, old.Top, old.Right - old.Left, old.Bottom - old.Top));
  Invalidate();
}

void TGraphicControl::Invalidate() const {
  if (parent_ == nullptr || parent_->Native() == nullptr) return;
  Q(parent_->Native())->update(QRect(left_, top_, width_, height_));
}

TWinControl::TWinControl(TWinControl* parent, String name, int left, int top, int width, int height)
    : TControl(parent, std::move(name), left, top, width, height) {}

TWinControl::~TWinControl() {
  while (!controls_.empty()) delete controls_.back();
  delete Q(widget_);
}

void TWinControl::AttachNative(NativeWidget* native) {
  widget_ = native;
  QWidget* w = Q(native);
  if (parent_ != nullptr) {
    w->setParent(Q(parent_->Native()));
    SetUpChildWindow(w);
    w->setGeometry(left_, top_, width_, height_);
  }
}

void TWinControl::BoundsChanged(const TRect&) {
  if (widget_ != nullptr) Q(widget_)->setGeometry(left_, top_, width_, height_);
}

bool TWinControl::Focused() const { return widget_ != nullptr && Q(widget_)->hasFocus(); }
void TWinControl::SetFocus() { Q(widget_)->setFocus(Qt::MouseFocusReason); }
bool TWinControl::Showing() const { return widget_ != nullptr && Q(widget_)->isVisible(); }

TBitmap TWinControl::Snapshot() const {
  const QImage image = Q(widget_)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
  return TBitmap(image.width(), image.height(), std::move(pixels));
}

void TWinControl::EnabledChanged() {
  if (widget_ == nullptr) return;
  QWidget* w = Q(widget_);
  // The focus goes to the window itself, not on to the next control.
  if (!enabled_ && w->hasFocus()) w->window()->setFocus(Qt::OtherFocusReason);
  w->setEnabled(enabled_);
}

void TWinControl::CreateWnd() {
  for (TControl* c : controls_)
    if (auto* child = dynamic_cast<TWinControl*>(c)) child->CreateWnd();
}

void SetUpChildWindow(QWidget* widget) {
  widget->setAttribute(Qt::WA_NoMousePropagation);
  widget->setToolTip(QString());
}

void PaintGraphicChildren(const TWinControl* owner, QPainter& painter) {
  for (int i = 0; i < owner->ControlCount; ++i)
    if (auto* g = dynamic_cast<const TGraphicControl*>(owner->Controls[i])) {
      painter.save();
      painter.setClipRect(QRect(g->Left, g->Top, g->Width, g->Height), Qt::IntersectClip);
      g->Paint(N(&painter));
      painter.restore();
    }
}

// --- images and labels -----------------------------------------------------

TImage::TImage(const Props& p)
    : TGraphicControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height), Picture(p.Picture) {}

void TImage::Paint(NativePainter* painter) const {
  if (Picture.Empty()) return;
  const int w = std::min(width_, Picture.Width()), h = std::min(height_, Picture.Height());
  Q(painter)->drawImage(QPoint(left_, top_), ToQImage(Picture), QRect(0, 0, w, h));
}

TLabel::TLabel(const Props& p)
    : TGraphicControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height),
      caption_(p.Caption),
      color_(p.Color),
      transparent_(p.Transparent),
      autosize_(p.AutoSize),
      min_width_(p.MinWidth),
      font_(p.Font) {
  FitToText();
}

void TLabel::SetCaption(String text) {
  caption_ = std::move(text);
  FitToText();
  Invalidate();
}

void TLabel::FitToText() {
  if (!autosize_) return;
  const QFontMetrics metrics(ToQFont(font_));
  const int text_width = metrics.horizontalAdvance(QString::fromStdString(caption_));
  SetBounds(left_, top_, std::max(text_width, min_width_), metrics.height());
}

void TLabel::Paint(NativePainter* native) const {
  QPainter& p = *Q(native);
  const QRect r(left_, top_, width_, height_);
  if (!transparent_) p.fillRect(r, ToQColor(color_));
  p.setFont(ToQFont(font_));
  p.setPen(ToQColor(font_.Color));
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(caption_));
}

// --- panels ------------------------------------------------------------------

namespace {

class PanelWidget final : public QWidget {
 public:
  explicit PanelWidget(TPanel* panel) : panel_(panel) {
    setFocusPolicy(Qt::NoFocus);
    // It fills its whole rectangle, so what it covers is never painted: the
    // parked dividers under the last one, and the window's face under them.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override { Guarded([&] { Paint(); }, Report::StandardError); }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressed_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (rect().contains(e->position().toPoint())) FireEvent(panel_->OnClick, panel_);
  }

 private:
  void Paint() {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), ToQColor(panel_->Color));
    if (panel_->BevelOuter() != bvNone && w > 0 && h > 0) {
      const bool raised = panel_->BevelOuter() == bvRaised;
      const QColor light = ToQColor(raised ? clBtnHighlight : clBtnShadow);
      const QColor dark = ToQColor(raised ? clBtnShadow : clBtnHighlight);
      p.fillRect(0, 0, w, 1, light);
      p.fillRect(0, 0, 1, h, light);
      p.fillRect(w - 1, 0, 1, h, dark);  // the top-right and bottom-left corners are dark
      p.fillRect(0, h - 1, w, 1, dark);
    }
    if (!panel_->Caption.empty()) {
      // Centred on the panel even where it is wider than the panel: a one-pixel
      // line shows only the text's middle column. Laid out once, since a line
      // is painted again with every step of the extent.
      if (caption_.text().isEmpty()) {
        caption_.setTextFormat(Qt::PlainText);
        caption_.setText(QString::fromStdString(panel_->Caption));
      }
      const QFontMetricsF metrics(font());
      const qreal text_width = metrics.horizontalAdvance(caption_.text());
      p.setPen(ToQColor(clWindowText));
      p.drawStaticText(QPointF((w - text_width) / 2, (h - metrics.height()) / 2), caption_);
    }
    PaintGraphicChildren(panel_, p);
  }

  TPanel* panel_;
  bool pressed_ = false;
  QStaticText caption_;
};

}  // namespace

TPanel::TPanel(const Props& p)
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height),
      Caption(p.Caption),
      OnClick(p.OnClick),
      color_(p.Color),
      bevel_(p.BevelOuter) {
  AttachNative(N(new PanelWidget(this)));
}

void TPanel::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Q(Native())->update();
}

// --- tool buttons ------------------------------------------------------------

namespace {

class ButtonWidget final : public QWidget {
 public:
  explicit ButtonWidget(TBitBtn* button) : button_(button) {
    setFocusPolicy(Qt::ClickFocus);  // the mouse gives it the focus, the keyboard never does
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    Guarded(
        [&] {
          ToolButtonState state;
          state.enabled = isEnabled();
          state.pressed = pressed_ && under_mouse_;
          state.focused = hasFocus();
          const TBitmap face = DrawToolButton(button_->Glyph(), button_->NumGlyphs(), width(), height(), state,
                                              ColorToRGB(clBtnFace), ColorToRGB(clWindowFrame));
          QPainter(this).drawImage(0, 0, ToQImage(face));
        },
        Report::StandardError);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = under_mouse_ = true;
    update();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!pressed_) return;
    const bool inside = rect().contains(e->position().toPoint());
    if (inside != under_mouse_) under_mouse_ = inside, update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    // A click is a release over the button.
    if (rect().contains(e->position().toPoint())) FireEvent(button_->OnClick, button_);
  }
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
  }

 private:
  TBitBtn* button_;
  bool pressed_ = false, under_mouse_ = false;
};

}  // namespace

TBitBtn::TBitBtn(const Props& p)
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height),
      OnClick(p.OnClick),
      glyph_(p.Glyph),
      num_glyphs_(p.NumGlyphs) {
  AttachNative(N(new ButtonWidget(this)));
}

// --- scroll bar --------------------------------------------------------------

namespace {

QScrollBar* Bar(NativeWidget* w) { return static_cast<QScrollBar*>(Q(w)); }

}  // namespace

TScrollBar::TScrollBar(const Props& p)
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height), kind_(p.Kind) {
  auto* bar = new QScrollBar(p.Kind == sbVertical ? Qt::Vertical : Qt::Horizontal);
  bar->setFocusPolicy(Qt::ClickFocus);
  bar->setRange(p.Min, p.Max);
  bar->setValue(std::clamp(p.Position, p.Min, p.Max));
  bar->setSingleStep(std::max(p.SmallChange, 1));
  bar->setPageStep(std::max(p.LargeChange, 1));
  AttachNative(N(bar));
  // Connected only now: loading the stored position runs no handler.
  OnChange = p.OnChange;
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int) { FireEvent(OnChange, this); });
}

int TScrollBar::GetPosition() const { return Bar(Native())->value(); }
void TScrollBar::SetPosition(int v) { Bar(Native())->setValue(v); }

int TScrollBar::StandardThickness() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

void TScrollBar::CreateWnd() {
  if (kind_ != sbVertical) return;
  const int t = StandardThickness();
  SetBounds(left_ + width_ - t, top_, t, height_);
}

// --- drop-down ---------------------------------------------------------------

namespace {

// The text field an editable drop-down makes lays out its empty text in the
// application's face before it can take the drop-down's own, and so would
// load a face that no control here shows. The drop-down's face stands in as
// the application's while the field is made.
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
    setFont(face);
    const ApplicationFaceWhileMade stand_in(face);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // typed text never enters the list
    setCompleter(nullptr);                 // nor is it completed behind the user's back
    setFocusPolicy(Qt::ClickFocus);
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
  void focusInEvent(QFocusEvent* e) override {
    QComboBox::focusInEvent(e);
    if (focused_once_) return;  // later, the focus comes back to the text as the user left it
    focused_once_ = true;
    if (e->reason() != Qt::MouseFocusReason) lineEdit()->selectAll();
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
    : TWinControl(p.Parent, p.Name, p.Left, p.Top, p.Width, p.Height), TabStop(p.TabStop) {
  auto* combo = new ComboWidget(this, ToQFont(p.Font));
  if (TabStop) combo->setFocusPolicy(Qt::StrongFocus);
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

String TComboBox::SelText() const { return Combo(Native())->lineEdit()->selectedText().toStdString(); }

std::vector<String> TComboBox::Items() const {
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
