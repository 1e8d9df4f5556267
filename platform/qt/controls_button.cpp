/*
 * Puts a push button on the screen as a widget that draws its own face and turns mouse events into
 * clicks. The mouse handlers keep two flags, pressed and pointer inside, and ask for a repaint
 * when the look may change; painting reads them with the enabled and focus states. A left press
 * followed by a release inside the button fires OnClick.
 */
#include <QMouseEvent>

#include "platform/qt/native.h"
#include "platform/toolbutton.h"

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
          // Dragging off the button while holding it shows it raised, and dragging back shows it
          // pressed again.
          state.pressed = pressed_ && under_mouse_;
          state.focused = hasFocus();
          const TBitmap face = DrawToolButton(button_->Glyph, button_->NumGlyphs, width(), height(), state,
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
    // Cleared before the click fires, so the handler runs with the button already up.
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
  // Set before the widget is registered: a control whose name is empty when first described to a
  // screen reader is ignored from then on.
  accessible_name_ = p.AccessibleName;
  AttachNative(N(new ButtonWidget(this)));
}
