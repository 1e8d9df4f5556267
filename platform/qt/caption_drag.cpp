#include "platform/qt/caption_drag.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "platform/qt/native.h"
#include "platform/qt/x11.h"

namespace {

bool LeftButtonDown() {
  xcb_connection_t* c = XConnection();
  PointerState pointer;
  return c == nullptr || (QueryPointer(c, pointer) && pointer.left_down);
}

}  // namespace

CaptionDrag::CaptionDrag(QWidget* window, TForm* form) : QObject(window), window_(window), form_(form) {}

void CaptionDrag::Pressed(const QMouseEvent& e) {
  if (e.button() != Qt::LeftButton) return;
  TWMNCHitTest message;
  const QPoint at = e.globalPosition().toPoint();
  message.Pos = {at.x(), at.y()};
  form_->WMNCHitTest(message);
  if (message.Result != HTCAPTION) return;
  // The caption: the window follows the pointer from where it was pressed,
  // for as long as the button is down. A press handled late (a tap, or a
  // busy moment) can find its release queued behind it, or a later press
  // holding the button down by now: the drag starts once the events already
  // here are handled, unless this press's release was among them.
  // A press whose button is up already never starts one: its release decides.
  press_ = at;
  offset_ = at - QPoint(form_->Left, form_->Top);
  state_ = State::kArmed;
  if (LeftButtonDown()) QTimer::singleShot(0, this, [this] { Guarded([&] { Start(); }); });
}

void CaptionDrag::Released(const QMouseEvent& e) {
  // Released before the drag could start: a click where it was pressed is
  // just a click; a drag that went by while the program was busy takes the
  // window to where it ended.
  if (state_ == State::kArmed && e.globalPosition().toPoint() != press_) {
    const QPoint to = e.globalPosition().toPoint() - offset_;
    form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
  }
  state_ = State::kNone;
}

void CaptionDrag::Start() {
  if (state_ != State::kArmed) return;
  xcb_connection_t* c = XConnection();
  PointerState pointer{QCursor::pos().x(), QCursor::pos().y(), true};
  if (c != nullptr && !QueryPointer(c, pointer)) return;
  if (!pointer.left_down) return;  // its release is on its way, and decides
  state_ = State::kNone;
  // First catch up with the way the pointer went since the press; the window
  // manager then moves the window from there, where one runs, or the window
  // follows the pointer itself until release.
  const QPoint to = QPoint(pointer.x, pointer.y) - offset_;
  form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
  if (c != nullptr && WindowManagerRuns(c)) {
    StartWindowManagerMove(c, static_cast<xcb_window_t>(window_->winId()), pointer.x, pointer.y);
    state_ = State::kManager;
  } else {
    state_ = State::kFollowing;
  }
}

void CaptionDrag::Moved(const QMouseEvent& e) {
  // The pointer moving with the button held after the press: this press is
  // no stale one, and the drag starts at once.
  if (state_ == State::kArmed && (e.buttons() & Qt::LeftButton)) Start();
  if (state_ != State::kFollowing) return;
  // A release we never saw (a modal box took it) ends the drag all the same.
  if (!(e.buttons() & Qt::LeftButton)) {
    state_ = State::kNone;
    return;
  }
  const QPoint to = e.globalPosition().toPoint() - offset_;
  form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
}

void CaptionDrag::Blocked() {
  if (state_ != State::kManager) state_ = State::kNone;
}
