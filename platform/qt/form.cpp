#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "platform/qt/native.h"
#include "platform/qt/visual.h"
#include "platform/qt/x11.h"

namespace {

// A window manager answers a move within a frame or two; one that has not
// answered by then has refused it.
constexpr int kMoveAnswerMs = 250;

// Where the X server has the window now (its top-left pixel on the root), and
// its size; nothing where there is no X server.
std::optional<xcb_configure_notify_event_t> ActualGeometry(QWidget* window) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || window->windowHandle() == nullptr) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  xcb_translate_coordinates_reply_t* at =
      geometry != nullptr ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0),
                                                            nullptr)
                          : nullptr;
  std::optional<xcb_configure_notify_event_t> actual;
  if (at != nullptr) {
    xcb_configure_notify_event_t e{};
    e.response_type = XCB_CONFIGURE_NOTIFY;
    e.event = e.window = id;
    e.above_sibling = XCB_NONE;
    e.x = at->dst_x, e.y = at->dst_y;
    e.width = geometry->width, e.height = geometry->height;
    e.border_width = geometry->border_width;
    actual = e;
  }
  std::free(at);
  std::free(geometry);
  return actual;
}

// Tells the window where it is, as a window manager that refuses a request
// should (a synthetic ConfigureNotify): the toolkit takes its place from it.
void Announce(const xcb_configure_notify_event_t& actual) {
  xcb_connection_t* c = XConnection();
  xcb_send_event(c, 0, actual.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&actual));
  xcb_flush(c);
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

class FormWidget final : public QWidget, QAbstractNativeEventFilter {
 public:
  explicit FormWidget(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {
    // Under a compositor, an alpha channel as well as the X shape: one that
    // draws the window without its shape (Weston's, for X windows) still
    // shows the desktop wherever the region does not reach. Without one the
    // shape alone cuts the window, and painting stays as cheap as it was.
    setAttribute(CompositorRuns() ? Qt::WA_TranslucentBackground : Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    InstallColormapWhenShown(this);
    unanswered_.setSingleShot(true);
    unanswered_.setInterval(kMoveAnswerMs);
    QObject::connect(&unanswered_, &QTimer::timeout, this,
                     [this] { Guarded([&] { MovesUnanswered(); }, Report::StandardError); });
    qApp->installNativeEventFilter(this);
  }
  ~FormWidget() override { qApp->removeNativeEventFilter(this); }

  // A move we asked for; the window system reports it back, or refuses it.
  void MoveAsked(QPoint to) {
    pending_moves_.push_back(to);
    if (!unanswered_.isActive()) unanswered_.start();
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    Guarded(
        [&] {
          QPainter p(this);
          // With an alpha channel the toolkit hands us the window cleared to
          // transparent: only the region becomes opaque.
          if (testAttribute(Qt::WA_TranslucentBackground))
            p.setClipRegion((mask().isEmpty() ? QRegion(rect()) : mask()).intersected(e->region()));
          p.fillRect(e->rect(), ToQColor(form_->Color));
          PaintGraphicChildren(form_, p);
        },
        Report::StandardError);
  }

  void mousePressEvent(QMouseEvent* e) override {
    Guarded([&] { Pressed(*e); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Guarded([&] { Moved(*e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) drag_ = Drag::kNone;
  }

  // Where the window system says the window is comes from the window's own
  // move events, one for each report and in order: the widget's move events
  // are our own moves echoed at once, and for a report they give Qt's latest
  // idea of the place, which may be a move we asked for since.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == windowHandle() && e->type() == QEvent::Move && e->spontaneous()) {
      const QPoint reported = static_cast<QMoveEvent*>(e)->pos();
      Guarded([&] { MovedBySystem(reported + frameGeometry().topLeft() - geometry().topLeft()); });
    }
    return false;
  }

  // A window manager that dies (or gives way to another) hands the window
  // back to the root without a word about where it is: one killed mid-drag
  // never says where the drag ended. The form reads its place again then. A
  // manager that takes the window into its frame tells the window itself.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7F) != XCB_REPARENT_NOTIFY) return false;
    const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
    xcb_connection_t* c = XConnection();
    if (c != nullptr && reparent->window == static_cast<xcb_window_t>(winId()) && reparent->parent == RootWindow(c))
      QTimer::singleShot(0, this, [this] { Guarded([&] { PlaceReread(); }, Report::StandardError); });
    return false;
  }

  bool event(QEvent* e) override {
    if (e->type() == QEvent::Show && windowHandle() != nullptr) windowHandle()->installEventFilter(this);
    if (e->type() == QEvent::WindowActivate) Guarded([&] { form_->DoActivate(); });
    if (e->type() == QEvent::WindowBlocked && drag_ != Drag::kManager) drag_ = Drag::kNone;  // a modal box takes the pointer
    return QWidget::event(e);
  }

  void closeEvent(QCloseEvent* e) override {
    e->accept();
    Guarded([&] { form_->Close(); });
  }

 private:
  void Pressed(const QMouseEvent& e) {
    if (e.button() != Qt::LeftButton) return;
    TWMNCHitTest message;
    const QPoint at = e.globalPosition().toPoint();
    message.Pos = {at.x(), at.y()};
    form_->WMNCHitTest(message);
    if (message.Result != HTCAPTION) return;
    // The caption: the window follows the pointer from where it was pressed,
    // for as long as the button is down. A press handled late (a tap, or a
    // busy moment) can find the button up already: that click is over, and
    // was just a click. Its release may also be queued behind it, or a later
    // press may hold the button down by now: the drag starts once the events
    // already here are handled, unless this press's release was among them.
    if (!LeftButtonDown()) return;
    drag_offset_ = at - QPoint(form_->Left, form_->Top);
    drag_ = Drag::kArmed;
    QTimer::singleShot(0, this, [this] { Guarded([&] { StartDrag(); }); });
  }
  void StartDrag() {
    if (drag_ != Drag::kArmed) return;
    drag_ = Drag::kNone;
    xcb_connection_t* c = XConnection();
    PointerState pointer{QCursor::pos().x(), QCursor::pos().y(), true};
    if (c != nullptr && !QueryPointer(c, pointer)) return;
    if (!pointer.left_down) return;
    // First catch up with the way the pointer went since the press; the
    // window manager then moves the window from there, where one runs, or
    // the window follows the pointer itself until release.
    const QPoint to = QPoint(pointer.x, pointer.y) - drag_offset_;
    form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
    if (c != nullptr && WindowManagerRuns(c)) {
      StartWindowManagerMove(c, static_cast<xcb_window_t>(winId()), pointer.x, pointer.y);
      drag_ = Drag::kManager;
    } else {
      drag_ = Drag::kFollowing;
    }
  }
  bool LeftButtonDown() {
    xcb_connection_t* c = XConnection();
    PointerState pointer;
    return c == nullptr || (QueryPointer(c, pointer) && pointer.left_down);
  }
  void Moved(const QMouseEvent& e) {
    if (drag_ != Drag::kFollowing) return;
    // A release we never saw (a modal box took it) ends the drag all the same.
    if (!(e.buttons() & Qt::LeftButton)) {
      drag_ = Drag::kNone;
      return;
    }
    const QPoint to = e.globalPosition().toPoint() - drag_offset_;
    form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
  }
  // A report of a move we asked for says that one and every earlier one are
  // done; any other place is the window manager's doing, and is where the
  // window now is.
  void MovedBySystem(QPoint at) {
    auto it = std::find(pending_moves_.begin(), pending_moves_.end(), at);
    if (it != pending_moves_.end()) {
      pending_moves_.erase(pending_moves_.begin(), it + 1);
      answered_ = true;
    } else {
      pending_moves_.clear();
      form_->WindowMoved(at.x(), at.y());
    }
    // Every move asked for has been answered: nothing is left to watch for.
    if (pending_moves_.empty()) unanswered_.stop();
  }
  // A manager that answers at all is only behind: it is given another
  // while. One that has answered none of the moves asked for in a whole
  // while refuses client moves without a word, and leaves the window where
  // it was: the form and the toolkit take that place back, so the next
  // nudge starts from there.
  void MovesUnanswered() {
    if (pending_moves_.empty()) return;
    if (answered_) {
      answered_ = false;
      unanswered_.start();
      return;
    }
    pending_moves_.clear();
    const auto actual = ActualGeometry(this);
    if (!actual || QPoint(actual->x, actual->y) == pos()) return;
    form_->WindowMoved(actual->x, actual->y);
    Announce(*actual);
  }

  void PlaceReread() {
    xcb_connection_t* c = XConnection();
    if (c == nullptr || xcb_connection_has_error(c) != 0) return;  // the server is going away
    const auto actual = ActualGeometry(this);
    if (!actual) return;
    const QPoint at(actual->x, actual->y);
    if (at == QPoint(form_->Left, form_->Top) && at == pos()) return;
    pending_moves_.clear();
    unanswered_.stop();
    form_->WindowMoved(at.x(), at.y());
    Announce(*actual);
  }

  TForm* form_;
  // How the window follows the pointer while the button is down: the window
  // manager's move, or the window's own.
  enum class Drag { kNone, kArmed, kFollowing, kManager };
  Drag drag_ = Drag::kNone;
  QPoint drag_offset_;
  std::deque<QPoint> pending_moves_;  // asked for, not yet reported back
  bool answered_ = false;             // some were reported back since the last look
  QTimer unanswered_;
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
  if (resized) w->resize(std::max(GetClientWidth(), 0), std::max(GetClientHeight(), 0));
  if (moved) {
    const QPoint to(left_, top_);
    if (w->isVisible()) w->MoveAsked(to);
    w->move(to);
  }
}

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
