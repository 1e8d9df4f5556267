#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/qt/accessibility.h"
#include "platform/qt/caption_drag.h"
#include "platform/qt/native.h"
#include "platform/qt/visual.h"
#include "platform/qt/window_buffer.h"
#include "platform/qt/window_place.h"
#include "platform/qt/x11.h"

namespace {

// The virtual-key code of a key the form may act on; 0 for any other.
WORD VirtualKey(const QKeyEvent& e) {
  const int key = e.key();
  const bool keypad = e.modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>(keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>(key);
  switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    default: return 0;
  }
}

TShiftState ShiftState(const QKeyEvent& e) {
  const Qt::KeyboardModifiers held = e.modifiers();
  return (held & Qt::ShiftModifier ? ssShift : 0u) | (held & Qt::AltModifier ? ssAlt : 0u) |
         (held & Qt::ControlModifier ? ssCtrl : 0u);
}

// Whether a compositing manager runs (it owns the screen's _NET_WM_CM_S<n>).
bool CompositorRuns() {
  xcb_connection_t* c = XConnection();
  return c != nullptr && ScreenSelectionOwned(c, "_NET_WM_CM_S");
}

class FormWidget final : public QWidget, public FacePainter {
 public:
  explicit FormWidget(TForm* form)
      : QWidget(nullptr, Qt::Window), form_(form), place_(this, form), drag_(this, form, &place_) {
    // Ours for a screen reader before any call below can make the toolkit
    // describe the window (docs/developers.md).
    AccessibleControlMade(this, form);
    // Under a compositor, an alpha channel as well as the X shape: one that
    // draws the window without its shape (Weston's, for X windows) still
    // shows the desktop wherever the region does not reach. Without one the
    // shape alone cuts the window, and painting stays as cheap as it was.
    setAttribute(CompositorRuns() ? Qt::WA_TranslucentBackground : Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    InstallColormapWhenShown(this);
  }

  void SetLargestSize(QSize size) {
    largest_ = size;
    buffer_.SetLargestSize(size);
    FixSteadySides(this->size());
  }
  // The sides that never change (where the window has its largest size from
  // the start) are fixed to the window manager, so that a tiling one (sway)
  // floats the window at its own size; a side that changes is left free, since
  // a fixed size that changes with every step raced with the resize
  // (docs/developers.md).
  void FixSteadySides(QSize size) {
    if (!designed_.isValid()) designed_ = size;
    const bool width = !largest_.isValid() || largest_.width() == designed_.width();
    const bool height = !largest_.isValid() || largest_.height() == designed_.height();
    setMinimumSize(width ? size.width() : 0, height ? size.height() : 0);
    setMaximumSize(width ? size.width() : QWIDGETSIZE_MAX, height ? size.height() : QWIDGETSIZE_MAX);
  }
  void Resize(QRect geometry) {
    FixSteadySides(geometry.size());
    Place(geometry);
  }
  // A resize that keeps the place asks for the size alone: with the place
  // asked last it would undo a move the window manager made to answer an
  // earlier step (xfwm4 and openbox keep a window that grows past the
  // screen's edge on it). The toolkit then takes the new size from the window
  // system's report, as it takes a manager's resize (docs/developers.md).
  void ResizeInPlace(QRect geometry) {
    xcb_connection_t* c = XConnection();
    if (c == nullptr || !isVisible()) return Resize(geometry);
    FixSteadySides(geometry.size());
    ResizeWindowOnRoot(c, static_cast<xcb_window_t>(winId()), geometry.width(), geometry.height());
  }
  // The toolkit fills the half of a request that did not change from the
  // window system's last report, which a move or step still on its way has not
  // reached: where what went out differs from what was asked, the whole of it
  // is asked again (docs/developers.md).
  void Place(QRect geometry) {
    QWindow* window = windowHandle();
    const bool shown = window != nullptr && isVisible();
    // The toolkit's geometry can be a report older than a move still on its
    // way (right, left, right on a busy manager): it would then ask nothing.
    const bool unasked = shown && window->geometry() == geometry && this->geometry() == geometry &&
                         place_.ElsewhereOnItsWay(geometry.topLeft());
    setGeometry(geometry);
    if (shown && window->geometry() != geometry) window->setGeometry(geometry);
    if (xcb_connection_t* c = XConnection(); unasked && c != nullptr)
      PlaceWindowOnRoot(c, static_cast<xcb_window_t>(winId()), geometry.x(), geometry.y(), geometry.width(),
                        geometry.height());
  }

  void MoveAsked(QPoint to) { place_.Asked(to); }

 protected:
  // Whoever asked for the size, the form or a window manager, the buffer
  // follows it once the window has it.
  void resizeEvent(QResizeEvent* e) override {
    buffer_.Resized(e->size());
    QWidget::resizeEvent(e);
  }
  void paintEvent(QPaintEvent* e) override {
    Guarded(
        [&] {
          QPainter p(this);
          PaintFace(p, e->region());
        },
        Report::StandardError);
  }

 public:
  // Only the region shows, so only the region is painted. With an alpha
  // channel the toolkit hands us the window cleared to transparent: the
  // region becomes opaque.
  void PaintFace(QPainter& p, const QRegion& region) override {
    const QRegion shown = (mask().isEmpty() ? QRegion(rect()) : mask()).intersected(region);
    p.setClipRegion(shown);
    p.fillRect(shown.boundingRect(), ToQColor(form_->Color));
    PaintGraphicChildren(form_, p);
  }

 protected:
  // Keys reach the window itself when no control has the focus, and from a
  // focused control that leaves them (the toolkit hands an unused key on to
  // the parent). A held key's repeats come one by one, each a key of its own.
  void keyPressEvent(QKeyEvent* e) override {
    const WORD pressed = VirtualKey(*e);
    WORD key = pressed;
    if (pressed != 0) Guarded([&] { form_->KeyDown(key, ShiftState(*e)); });
    e->setAccepted(pressed != 0 && key == 0);
  }

  // A press the toolkit hands the window itself may still lie on a control:
  // the toolkit's own lookup can miss a one-pixel line (docs/developers.md).
  // Such a press, and every mouse event up to the last button's release, goes
  // to that control; only a press on the window's own surface is put to the
  // hit test.
  void mousePressEvent(QMouseEvent* e) override {
    if (pressed_control_ == nullptr) {
      TWinControl* under = WindowedControlAt(*form_, e->position().toPoint());
      if (under != form_) pressed_control_ = Q(under->Native());
    }
    if (pressed_control_ != nullptr) return HandOn(*e);
    Guarded([&] { drag_.Pressed(*e); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (pressed_control_ != nullptr) return HandOn(*e);
    Guarded([&] { drag_.Moved(*e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (pressed_control_ != nullptr) {
      HandOn(*e);
      if (e->buttons() == Qt::NoButton) pressed_control_ = nullptr;
      return;
    }
    if (e->button() == Qt::LeftButton) Guarded([&] { drag_.Released(*e); });
  }

  bool event(QEvent* e) override {
    if (e->type() == QEvent::Show) place_.Shown();
    if (e->type() == QEvent::WindowActivate) Guarded([&] { form_->DoActivate(); });
    if (e->type() == QEvent::WindowBlocked) drag_.Blocked();
    return QWidget::event(e);
  }

  void closeEvent(QCloseEvent* e) override {
    e->accept();
    Guarded([&] { form_->Close(); });
  }

 private:
  void HandOn(const QMouseEvent& e) {
    QWidget* to = pressed_control_;
    QMouseEvent handed(e.type(), to->mapFrom(this, e.position()), e.scenePosition(), e.globalPosition(), e.button(),
                       e.buttons(), e.modifiers(), e.pointingDevice());
    QCoreApplication::sendEvent(to, &handed);
  }

  TForm* form_;
  QPointer<QWidget> pressed_control_;  // takes the mouse until the last button is up
  WindowPlace place_;
  CaptionDrag drag_;
  WindowBuffer buffer_{this};
  QSize designed_, largest_;
};

FormWidget* Window(const TForm* form) { return static_cast<FormWidget*>(Q(form->Native())); }

}  // namespace

TForm::TForm(const Props& p)
    : TWinControl(nullptr, "Form1", p.Left, p.Top, p.ClientWidth, p.ClientHeight),
      position_(p.Position),
      color_(p.Color),
      icon_(p.Icon) {
  OnCreate = p.OnCreate;
  OnActivate = p.OnActivate;
  auto* w = new FormWidget(this);
  w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // The window list shows the application, never the form's own caption.
  w->setWindowTitle(QString::fromStdString(Application->Title));
  if (!icon_.Empty()) w->setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(icon_).copy())));
  w->setFont(ToQFont(p.Font));
  w->resize(GetClientWidth(), GetClientHeight());
  w->FixSteadySides(w->size());
  AttachNative(N(w));
  w->move(left_, top_);
}

TForm::~TForm() { ReleaseWindowRegion(this); }

void TForm::SetBounds(int left, int top, int width, int height) {
  const bool moved = left != left_ || top != top_;
  const bool resized = width != width_ || height != height_;
  left_ = left, top_ = top, width_ = width, height_ = height;
  FormWidget* w = Window(this);
  // The window's own place, not its frame's: a manager may put a frame round
  // even a frameless window. A move carries the size asked for last as well,
  // so that a step still unanswered is not undone; a resize that keeps the
  // place carries no place at all.
  const QRect asked(QPoint(left_, top_), QSize(std::max(GetClientWidth(), 0), std::max(GetClientHeight(), 0)));
  if (moved && w->isVisible()) w->MoveAsked(asked.topLeft());
  if (moved && resized)
    w->Resize(asked);
  else if (resized)
    w->ResizeInPlace(asked);
  else if (moved)
    w->Place(asked);
}

void TForm::SetLargestClientSize(int width, int height) { Window(this)->SetLargestSize(QSize(width, height)); }

void TForm::WindowMoved(int left, int top) {
  left_ = left;
  top_ = top;
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == style_) return;
  style_ = style;
  // Into or out of the window manager's above-others band, in place: the same
  // window keeps its place, shape and controls.
  FormWidget* w = Window(this);
  if (QWindow* window = w->windowHandle())
    window->setFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
  else
    w->setWindowFlag(Qt::WindowStaysOnTopHint, style == fsStayOnTop);
}

void TForm::DefaultHandler(TWMNCHitTest& Message) { Message.Result = HTCLIENT; }

void TForm::DoCreate() { FireEvent(OnCreate, this); }

void TForm::DoActivate() {
  if (activated_once_) return;
  activated_once_ = true;
  FireEvent(OnActivate, this);
}

void TForm::Show() {
  FormWidget* w = Window(this);
  if (!shown_once_) {
    shown_once_ = true;
    const TRect area = OpeningArea();
    if (position_ == poDesktopCenter) {
      const int left = area.Left + std::max((area.Right - area.Left - width_) / 2, 0);
      const int top = area.Top + std::max((area.Bottom - area.Top - height_) / 2, 0);
      SetBounds(left, top, width_, height_);
    } else if (!open_exactly_ && (area.Left != 0 || area.Top != 0)) {
      // The designed place is taken from the corner of the monitor it opens on.
      SetBounds(area.Left + left_, area.Top + top_, width_, height_);
    }
    position_ = poDesigned;  // later showings leave it where it is
    CreateWnd();
  }
  w->show();
  w->raise();
  w->activateWindow();
}

void TForm::OpenAt(int left, int top) {
  position_ = poDesigned;
  open_exactly_ = true;
  SetBounds(left, top, width_, height_);
}

void TForm::Close() {
  if (!std::exchange(closed_, true)) FireEvent(OnClose, this);
  Window(this)->hide();
  if (Application->MainForm == this) Application->Terminate();
}

void ApplyWindowShape(TForm* form, const QRegion& shape) {
  // An empty mask would mean "no shape" to the widget: keep it empty instead.
  Window(form)->setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}
