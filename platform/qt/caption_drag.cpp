#include "platform/qt/caption_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <optional>

#include "platform/qt/native.h"
#include "platform/qt/window_place.h"
#include "platform/qt/x11.h"

namespace {

// How often the pointer is looked at while the window manager moves the
// window, how often its answer is looked for, and how long (in those looks)
// the manager may leave it unanswered.
constexpr int kWatchMilliseconds = 8;
constexpr int kAnswerMilliseconds = 1;
constexpr int kMostUnansweredLooks = 500;
// How long the window follows a drag itself before the window manager is
// asked to take the drag over: a manager that has refused a move and carried
// out none (Weston 14) at once, one that has answered none at all (Weston
// 10) after WindowPlace's own while. A busy machine can hold a manager that
// carries them out (mutter) up for a good part of a second, and a move of
// the manager's can outlive the release (docs/developers.md).
constexpr qint64 kFollowMilliseconds = 150;
constexpr qint64 kUnansweredFollowMilliseconds = 1000;

}  // namespace

CaptionDrag::CaptionDrag(QWidget* window, TForm* form, const WindowPlace* place)
    : QObject(window), window_(window), form_(form), place_(place) {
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
  // short to start one, takes the window to where it ended, as does the
  // release of a drag the window follows itself.
  if ((state_ == State::kArmed && at != press_) || state_ == State::kFollowing) {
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

// The window follows the pointer itself, holding it as the press gave it, so
// the drag never races the window manager for the pointer: a manager's move
// started a moment before the release can outlive it. Only a manager that
// carries out none of the window's own moves (Weston refuses them) is handed
// the drag, at its next motion once the manager is known to refuse them.
void CaptionDrag::Start() {
  if (state_ != State::kArmed) return;
  state_ = State::kFollowing;
  following_.start();
  carried_out_at_start_ = place_->MovesCarriedOut();
  refusals_at_start_ = place_->Refusals();
}

void CaptionDrag::HandOver() {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || !WindowManagerRuns(c)) return;
  PointerState pointer;
  if (!QueryPointer(c, pointer)) return;
  if (!pointer.left_down) return;  // its release is on its way, and decides
  // First catch up with the way the pointer went; the manager moves the
  // window from there.
  const QPoint to = QPoint(pointer.x, pointer.y) - offset_;
  form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
  StartWindowManagerMove(c, static_cast<xcb_window_t>(window_->winId()), pointer.x, pointer.y);
  state_ = State::kManager;
  phase_ = Phase::kTaking;
  started_at_ = taken_at_ = QPoint(pointer.x, pointer.y);
  release_reached_us_ = false;
  Ask();
  watch_.start();
}

// The manager takes the pointer a moment after it is asked to, and its move
// ends with the button's release only where it took the pointer before the
// release; where the release comes first, some managers move the window with
// no button down until the next click. Motion in that moment reaches only
// us, and where none follows, the manager leaves the window where the move
// started. So the move is watched, each step waiting until the manager has
// handled everything sent before it (our probe window's answer):
// - taking: the window catches up with motion the manager missed;
// - moving: the button is looked at until it is up;
// - ending: a move of the manager's that still holds the pointer with the
//   button up is cancelled, and where the manager did not take the window all
//   the way, it is put where the drag ended.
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
      // A manager that took the pointer after the last motion has the window
      // where the move started: it catches up now.
      if (taken_at_ != started_at_ && StandsWhereTheMoveStarted()) {
        const QPoint to = taken_at_ - offset_;
        form_->SetBounds(to.x(), to.y(), form_->Width, form_->Height);
      }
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
      if (holding_) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        holding_ = false;
      } else if (QueryPointer(c, pointer) && !pointer.left_down && PointerHeldElsewhere(c)) {
        CancelWindowManagerMove(c, id);
        ended = released_at_;
      }
      // A manager that saw no motion once it had the pointer ends its move
      // where the move started; the pointer then stayed where it was when the
      // manager took it, until the release.
      if (release_reached_us_)
        ended = released_at_;
      else if (!ended && taken_at_ != started_at_ && StandsWhereTheMoveStarted())
        ended = taken_at_;
      // Straight to the server: the toolkit may not have heard yet where the
      // manager left the window. The window's report tells the form.
      if (ended) MoveWindowOnRoot(c, id, ended->x() - offset_.x(), ended->y() - offset_.y());
      return EndWatch();
    }
  }
}

bool CaptionDrag::StandsWhereTheMoveStarted() {
  xcb_connection_t* c = XConnection();
  int x = 0, y = 0;
  return c != nullptr && WindowOnRoot(c, static_cast<xcb_window_t>(window_->winId()), x, y) &&
         QPoint(x, y) == started_at_ - offset_;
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
  // The release came to us: a manager that holds the pointer now took it after
  // the release, and its move is cancelled at once; otherwise the pointer is
  // ours until the manager has answered, so a move it starts meanwhile cannot
  // take it.
  if (xcb_connection_t* c = XConnection(); from_release && c != nullptr) {
    const auto id = static_cast<xcb_window_t>(window_->winId());
    holding_ = HoldPointer(c, id);
    if (!holding_) {
      CancelWindowManagerMove(c, id);
      MoveWindowOnRoot(c, id, at.x() - offset_.x(), at.y() - offset_.y());
    }
  }
  Ask();
}

void CaptionDrag::EndWatch() {
  watch_.stop();
  if (holding_ && XConnection() != nullptr) xcb_ungrab_pointer(XConnection(), XCB_CURRENT_TIME);
  holding_ = false;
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
  if (place_->MovesCarriedOut() != carried_out_at_start_ || !following_.hasExpired(kFollowMilliseconds)) return;
  if (place_->Refusals() != refusals_at_start_ || following_.hasExpired(kUnansweredFollowMilliseconds)) HandOver();
}

void CaptionDrag::Blocked() {
  if (state_ != State::kManager) state_ = State::kNone;
}
