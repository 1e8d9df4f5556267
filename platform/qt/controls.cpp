/*
 * Ties the program's tree of controls to Qt widgets. A control joins its parent's list when made
 * and leaves it when destroyed; a windowed control gets its widget later, through AttachNative,
 * while a graphic one has none and is drawn by its parent. Setters store the new state first and
 * then call a virtual hook, which brings the widget or the parent's picture up to date once a
 * widget exists.
 */
#include <QPixmap>
#include <algorithm>

#include "platform/qt/accessibility.h"
#include "platform/qt/native.h"

// The control tree: parents, bounds, enabling, and the windows behind
// windowed controls.

TControl::TControl(TWinControl* parent, String name, int left, int top, int width, int height)
    : name_(std::move(name)), left_(left), top_(top), width_(width), height_(height), parent_(parent) {
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

// Taking itself off the parent's list is what lets the loop in ~TWinControl come to an end.
TControl::~TControl() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->controls_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
}

// The hook runs with the new bounds already stored, so the old ones are handed to it.
void TControl::SetBounds(int left, int top, int width, int height) {
  const TRect old = GetBoundsRect();
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left, top_ = top, width_ = width, height_ = height;
  BoundsChanged(old);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  EnabledChanged();
}

// Both places need painting: the old one to uncover what lay beneath, the new one to show the
// control.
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

// Children go first, newest to oldest, each deleting its own widget; were this widget deleted
// before them, Qt would delete theirs too and leave them stale pointers.
TWinControl::~TWinControl() {
  while (!controls_.empty()) delete controls_.back();
  if (widget_ != nullptr) AccessibleControlGone(Q(widget_));
  delete Q(widget_);
}

// The parent must have its widget by now. A control without a parent, the form, sets its own
// place.
void TWinControl::AttachNative(NativeWidget* native) {
  widget_ = native;
  QWidget* w = Q(native);
  AccessibleControlMade(w, this);
  if (parent_ != nullptr) {
    w->setParent(Q(parent_->Native()));
    SetUpChildWindow(w);
    w->setGeometry(left_, top_, width_, height_);
  }
}

void TWinControl::BoundsChanged(const TRect&) {
  if (widget_ != nullptr) Q(widget_)->setGeometry(left_, top_, width_, height_);
}

bool TWinControl::GetFocused() const { return widget_ != nullptr && Q(widget_)->hasFocus(); }
// With the mouse given as reason, a drop-down's first focus does not select its text. Needs an
// attached widget.
void TWinControl::SetFocus() { Q(widget_)->setFocus(Qt::MouseFocusReason); }
bool TWinControl::GetShowing() const { return widget_ != nullptr && Q(widget_)->isVisible(); }

TBitmap TWinControl::Snapshot() const {
  const QImage image = Q(widget_)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y) & 0xFFFFFFu);
  // Pixels run row by row from the top, each 0xRRGGBB with the alpha byte masked off.
  return TBitmap(image.width(), image.height(), std::move(pixels));
}

void TWinControl::EnabledChanged() {
  if (widget_ == nullptr) return;
  QWidget* w = Q(widget_);
  // The focus goes to the window itself, not on to the next control.
  if (!enabled_ && w->hasFocus()) w->window()->setFocus(Qt::OtherFocusReason);
  // Comes last, since Qt itself moves the focus away from a focused widget that is disabled.
  w->setEnabled(enabled_);
}

// TForm::Show starts this walk once, before the window first appears; graphic children are passed
// over.
void TWinControl::CreateWnd() {
  for (TControl* c : controls_)
    if (auto* child = dynamic_cast<TWinControl*>(c)) child->CreateWnd();
}

void SetUpChildWindow(QWidget* widget) {
  // Otherwise a mouse event the control ignores would travel on to its parent.
  widget->setAttribute(Qt::WA_NoMousePropagation);
  widget->setToolTip(QString());
}

// Finds the innermost control by descending with the point made relative to each child: (50, 40)
// over a child at (30, 30) becomes (20, 10) inside it. Where no child is hit, the owner itself is
// the answer.
TWinControl* WindowedControlAt(TWinControl& owner, QPoint point) {
  // Later siblings lie above earlier ones.
  for (int i = owner.ControlCount - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TWinControl*>(owner.Controls[i]);
    if (child == nullptr || child->Native() == nullptr || Q(child->Native())->isHidden()) continue;
    const QRect bounds(child->Left, child->Top, child->Width, child->Height);
    if (bounds.contains(point)) return WindowedControlAt(*child, point - bounds.topLeft());
  }
  return &owner;
}

// True means the key is used up, and the caller must not pass it to the base class.
bool EscapeHandsKeysToWindow(QWidget* control, const QKeyEvent* e) {
  if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier) return false;
  control->window()->setFocus(Qt::OtherFocusReason);
  return true;
}

// Qt then paints nothing beneath the control, so its paintEvent has to fill every pixel, starting
// with PaintParentUnder.
void MakeOpaqueOverParent(QWidget* control) { control->setAttribute(Qt::WA_OpaquePaintEvent); }

void PaintParentUnder(QWidget* control, const QRegion& region) {
  auto* face = dynamic_cast<FacePainter*>(control->parentWidget());
  if (face == nullptr) return;
  QPainter painter(control);
  // For a control at (10, 20), the parent's point (10, 20) lands on the control's (0, 0); the
  // region is shifted the opposite way, into the parent's coordinates.
  painter.translate(-control->pos());
  face->PaintFace(painter, region.translated(control->pos()));
}

void PaintGraphicChildren(const TWinControl* owner, QPainter& painter) {
  for (int i = 0; i < owner->ControlCount; ++i)
    if (auto* g = dynamic_cast<const TGraphicControl*>(owner->Controls[i])) {
      painter.save();
      // Intersecting keeps the caller's clip in force; save and restore stop one child's clip,
      // font and pen from reaching the next.
      painter.setClipRect(QRect(g->Left, g->Top, g->Width, g->Height), Qt::IntersectClip);
      g->Paint(N(&painter));
      painter.restore();
    }
}
