#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <string>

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
  if (c == nullptr) return false;
  const String name = "_NET_WM_CM_S" + std::to_string(ScreenNumber());
  const xcb_atom_t atom = InternAtom(c, name.c_str(), true);
  xcb_get_selection_owner_reply_t* owner =
      atom != XCB_ATOM_NONE ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr) : nullptr;
  const bool runs = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return runs;
}

class FormWidget final : public QWidget, public FacePainter {
 public:
  explicit FormWidget(TForm* form) : QWidget(nullptr, Qt::Window), form_(form), place_(this, form), drag_(this, form) {
    // Under a compositor, an alpha channel as well as the X shape: one that
    // draws the window without its shape (Weston's, for X windows) still
    // shows the desktop wherever the region does not reach. Without one the
    // shape alone cuts the window, and painting stays as cheap as it was.
    setAttribute(CompositorRuns() ? Qt::WA_TranslucentBackground : Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    InstallColormapWhenShown(this);
  }

  void SetLargestSize(QSize size) { buffer_.SetLargestSize(size); }
  void Resize(QSize size) {
    resize(size);
    buffer_.Resized(size);
  }

  void MoveAsked(QPoint to) { place_.Asked(to); }

 protected:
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

  void mousePressEvent(QMouseEvent* e) override {
    Guarded([&] { drag_.Pressed(*e); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Guarded([&] { drag_.Moved(*e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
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
  TForm* form_;
  WindowPlace place_;
  CaptionDrag drag_;
  WindowBuffer buffer_{this};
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
  AttachNative(N(w));
  w->move(left_, top_);
}

TForm::~TForm() { ReleaseWindowRegion(this); }

void TForm::SetBounds(int left, int top, int width, int height) {
  const bool moved = left != left_ || top != top_;
  const bool resized = width != width_ || height != height_;
  left_ = left, top_ = top, width_ = width, height_ = height;
  FormWidget* w = Window(this);
  if (resized) {
    const QSize size(std::max(GetClientWidth(), 0), std::max(GetClientHeight(), 0));
    w->Resize(size);
  }
  if (moved) {
    const QPoint to(left_, top_);
    if (w->isVisible()) w->MoveAsked(to);
    w->move(to);
  }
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
    } else if (area.Left != 0 || area.Top != 0) {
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

void TForm::Close() {
  Window(this)->hide();
  if (Application->MainForm == this) Application->Terminate();
}

void ApplyWindowShape(TForm* form, const QRegion& shape) {
  // An empty mask would mean "no shape" to the widget: keep it empty instead.
  Window(form)->setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}
