#include "platform/qt/caption_drag.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <optional>
#include <optional>

#include "platform/qt/native.h"
#include "platform/qt/x11.h"

namespace {

// How often the pointer is looked at while the window manager moves the
// window, how often its answer is looked for, and how long (in those looks)
// the manager may leave it unanswered.
constexpr int kWatchMilliseconds = 8;
constexpr int kAnswerMilliseconds = 1;
constexpr int kMostUnansweredLooks = 500;

}  // namespace

CaptionDrag::CaptionDrag(QWidget* window, TForm* form) : QObject(window), window_(window), form_(form) {
  watch_.setInterval(kWatchMilliseconds);
  connect(&watch_, &QTimer::timeout, this, [this] { Guarded([&] { Watch(); }); });
}

CaptionDrag::~CaptionDrag() {
  watch_.stop();
  // The probe window goes with the connection when there is none left.
  if (xcb_connection_t* c = XConnection(); c != nullptr && answer_ != XCB_WINDOW_NONE) xcb_destroy_window(c, answer_);
}

void CaptionDrag::Pressed(const QMouseEvent& e) {
  if (e.button() != Qt::LeftButton) return;
  TWMNCHitTest message;
  const QPoint at = e.globalPosition().toPoint();
  message.Pos = {at.x(), at.y()};
  form_->WMNCHitTest(message);
  if (message.Result != HTCAPTION) return;
  // A press that reaches us is held by no move of the manager's any more.
  EndWatch();
  // The caption: the window follows the pointer from where it was pressed,
  // once the pointer has gone the toolkit's drag distance with the button
  // down. A press and its release with no travel between them is a click,
  // however short the press: nothing is asked of the manager for it.
  press_ = at;
  offset_ = at - QPoint(form_->Left, form_->Top);
  state_ = State::kArmed;
}

void CaptionDrag::Released(const QMouseEvent& e) {
  const QPoint at = e.globalPosition().toPoint();
  // Released before the drag could start: a click where it was pressed is
  // just a click; a drag that went by while the program was busy, or too
  // short to start one, takes the window to where it ended.
  if (state_ == State::kArmed && at != press_) {
    const QPoint to = at - offset_;
    form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
  }
  // The release came to us, so the manager had not taken the pointer yet:
  // it may still start the move it was asked for, with no button to end it.
  if (state_ == State::kManager) {
    ButtonUp(at, true);
    return;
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
    phase_ = Phase::kTaking;
    started_at_ = taken_at_ = QPoint(pointer.x, pointer.y);
    release_reached_us_ = false;
    Ask();
    watch_.start();
  } else {
    state_ = State::kFollowing;
  }
}

// The manager takes the pointer a moment after it is asked to, and its move
// ends with the button's release only where it took the pointer before the
// release; where the release comes first, some managers move the window with
// no button down until the next click. And motion in that moment reaches only
// us: where none follows, the manager leaves the window where the move
// started. So the move is watched. Where the manager had taken the pointer
// once it handled the request, the pointer's place then is kept. Once the
// button is up and the manager has handled everything sent before (the
// request and the release), a move of the manager's that still holds the
// pointer is cancelled. Where
// the manager did not take the window all the way, it is put where the drag
// ended: where the button came up, or where the pointer was when the manager
// took over and then stayed.
void CaptionDrag::Watch() {
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return EndWatch();
  const auto id = static_cast<xcb_window_t>(window_->winId());
  PointerState pointer;
  switch (phase_) {
    case Phase::kTaking:
      if (!Answered()) return;
      if (!QueryPointer(c, pointer)) return EndWatch();
      taken_at_ = {pointer.x, pointer.y};
      if (!pointer.left_down) return ButtonUp(taken_at_, false);
      phase_ = Phase::kMoving;
      watch_.setInterval(kWatchMilliseconds);
      return;
    case Phase::kMoving:
      if (!QueryPointer(c, pointer)) return EndWatch();
      if (!pointer.left_down) ButtonUp({pointer.x, pointer.y}, false);
      return;
    case Phase::kEnding: {
      if (!Answered()) return;
      std::optional<QPoint> ended;
      if (QueryPointer(c, pointer) && !pointer.left_down && PointerHeldElsewhere(c)) {
        CancelWindowManagerMove(c, id);
        ended = released_at_;
      }
      int x = 0, y = 0;
      if (release_reached_us_)
        ended = released_at_;
      else if (!ended && taken_at_ != started_at_ && WindowOnRoot(c, id, x, y) && QPoint(x, y) == started_at_ - offset_)
        ended = taken_at_;
      // Straight to the server: the toolkit may not have heard yet where the
      // manager left the window. The window's report tells the form.
      if (ended) MoveWindowOnRoot(c, id, ended->x() - offset_.x(), ended->y() - offset_.y());
      return EndWatch();
    }
  }
}

// A manager that never answers is taken to have handled it all after a while.
bool CaptionDrag::Answered() {
  xcb_connection_t* c = XConnection();
  return c == nullptr || WindowManagerAnswered(c, answer_) || ++unanswered_looks_ >= kMostUnansweredLooks;
}

void CaptionDrag::Ask() {
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return;
  if (answer_ != XCB_WINDOW_NONE) xcb_destroy_window(c, answer_);
  answer_ = AskWindowManagerToAnswer(c);
  unanswered_looks_ = 0;
  // The answer comes within a few milliseconds; the window waits on it.
  watch_.setInterval(kAnswerMilliseconds);
}

void CaptionDrag::ButtonUp(QPoint at, bool from_release) {
  // The release's own place is the exact one; a look at the pointer comes a little later.
  if (from_release || phase_ != Phase::kEnding) released_at_ = at;
  release_reached_us_ = release_reached_us_ || from_release;
  if (phase_ == Phase::kEnding) return;
  phase_ = Phase::kEnding;
  Ask();
}

void CaptionDrag::EndWatch() {
  watch_.stop();
  if (state_ == State::kManager) state_ = State::kNone;
  xcb_connection_t* c = XConnection();
  if (c != nullptr && answer_ != XCB_WINDOW_NONE) {
    xcb_destroy_window(c, answer_);
    xcb_flush(c);
  }
  answer_ = XCB_WINDOW_NONE;
}

void CaptionDrag::Moved(const QMouseEvent& e) {
  // The pointer gone the drag distance with the button held: the drag starts.
  const QPoint at = e.globalPosition().toPoint();
  if (state_ == State::kArmed && (e.buttons() & Qt::LeftButton) &&
      (at - press_).manhattanLength() >= QApplication::startDragDistance())
    Start();
  if (state_ != State::kFollowing) return;
  // A release we never saw (a modal box took it) ends the drag all the same.
  if (!(e.buttons() & Qt::LeftButton)) {
    state_ = State::kNone;
    return;
  }
  const QPoint to = at - offset_;
  form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
}

void CaptionDrag::Blocked() {
  if (state_ != State::kManager) state_ = State::kNone;
}
