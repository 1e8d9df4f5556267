#include "platform/qt/window_place.h"

#include <QApplication>
#include <QMoveEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/qt/native.h"
#include "platform/qt/x11.h"

namespace {

// A window manager answers a move within a frame or two; one that answers
// none of the moves asked of it for a whole second refuses them. A busy
// machine can hold a manager up for a good part of a second: taking its
// window's place back too soon would undo moves it still makes.
constexpr int kMoveAnswerMs = 1000;
// A manager that has carried out moves of ours refuses with a word if at all:
// its silence is a busy machine (mutter held up for three seconds and more at
// a load of about ten a core), and it is given longer.
constexpr int kMoverAnswerMs = 5000;

// Where the X server has the window now (its top-left pixel on the root), and
// its size; nothing where there is no X server.
std::optional<xcb_configure_notify_event_t> ActualGeometry(QWidget* window) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || window->windowHandle() == nullptr) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  xcb_translate_coordinates_reply_t* at =
      geometry != nullptr
          ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr)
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

}  // namespace

WindowPlace::WindowPlace(QWidget* window, TForm* form) : QObject(window), window_(window), form_(form) {
  unanswered_.setSingleShot(true);
  QObject::connect(&unanswered_, &QTimer::timeout, this,
                   [this] { Guarded([&] { Unanswered(); }, Report::StandardError); });
  qApp->installNativeEventFilter(this);
}

WindowPlace::~WindowPlace() { qApp->removeNativeEventFilter(this); }

void WindowPlace::Asked(QPoint to) {
  pending_.push_back(to);
  if (!unanswered_.isActive()) WaitForAnAnswer();
}

void WindowPlace::WaitForAnAnswer() { unanswered_.start(moved_by_this_manager_ ? kMoverAnswerMs : kMoveAnswerMs); }

bool WindowPlace::ElsewhereOnItsWay(QPoint to) const {
  return pending_.size() > 1 && std::any_of(pending_.begin(), pending_.end() - 1, [&](QPoint p) { return p != to; });
}

void WindowPlace::Shown() {
  if (window_->windowHandle() != nullptr) window_->windowHandle()->installEventFilter(this);
}

// Where the window system says the window is comes from the window's own
// move events, one for each report and in order: the widget's move events
// are our own moves echoed at once, and for a report they give Qt's latest
// idea of the place, which may be a move we asked for since. The place is
// the window's own, without whatever frame a manager puts round it (Weston
// 14 wraps even a frameless window in a frame with a margin for its shadow).
bool WindowPlace::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window_->windowHandle() && e->type() == QEvent::Move && e->spontaneous()) {
    const QPoint reported = static_cast<QMoveEvent*>(e)->pos();
    // The toolkit's own move event for a manager's word already heard (Told)
    // can come after newer moves were asked for: it says nothing of them, and
    // taken as a refusal it would put the window back (mutter at the top edge).
    if (told_ && reported == *told_ && !pending_.empty()) return false;
    told_.reset();
    Guarded([&] { Reported(reported); });
  }
  return false;
}

// A window manager that dies (or gives way to another) hands the window
// back to the root without a word about where it is: one killed mid-drag
// never says where the drag ended. The form reads its place again then. A
// manager that takes the window into its frame tells the window itself.
bool WindowPlace::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* e = static_cast<const xcb_generic_event_t*>(message);
  if ((e->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
    const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
    if (configure->window != static_cast<xcb_window_t>(window_->winId())) return false;
    const QPoint at(configure->x, configure->y);
    if ((e->response_type & 0x80) == 0) {
      if (!in_frame_) {
        moved_by_server_ = at;
        ForgetOldMoves();
        server_moves_.push_back({at, std::chrono::steady_clock::now()});
        if (server_moves_.size() > kServerMovesKept) server_moves_.pop_front();
      }
      return false;
    }
    // A manager that moves the window without a frame round it (mutter) adds
    // its own word to the server's report of the same move. By then that move
    // may have been taken as done, and newer ones are pending: the word
    // repeats a move carried out and refuses none. Nor does a word on a move
    // the server has reported a newer one since: the toolkit's reports of
    // both may still be on their way to the form.
    const bool echoes_the_server = moved_by_server_ == at;
    moved_by_server_.reset();
    if (!echoes_the_server && !PassedByTheServer(at)) Guarded([&] { Told(at); }, Report::StandardError);
    return false;
  }
  if ((e->response_type & 0x7F) != XCB_REPARENT_NOTIFY) return false;
  const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
  xcb_connection_t* c = XConnection();
  if (c == nullptr || reparent->window != static_cast<xcb_window_t>(window_->winId())) return false;
  in_frame_ = reparent->parent != RootWindow(c);
  moved_by_this_manager_ = false;
  moved_by_server_.reset();
  server_moves_.clear();
  if (!in_frame_) QTimer::singleShot(0, this, [this] { Guarded([&] { Reread(); }, Report::StandardError); });
  return false;
}

// A report of a move we asked for says that one and every earlier one are
// done; a late report of one done already is old news; any other place is
// the window manager's doing, and is where the window now is.
void WindowPlace::Reported(QPoint at) {
  auto it = std::find(pending_.begin(), pending_.end(), at);
  if (it != pending_.end()) {
    ForgetOldMoves();
    const auto now = std::chrono::steady_clock::now();
    for (auto done = pending_.begin(); done != it + 1; ++done) carried_.push_back({*done, now});
    pending_.erase(pending_.begin(), it + 1);
    answered_ = true;
    moved_by_this_manager_ = true;
    ++carried_out_;
  } else if (!CarriedOutLately(at, Including::kTheLast)) {
    ManagersPlace(at);
  }
  // Every move asked for has been answered: nothing is left to watch for.
  if (pending_.empty()) unanswered_.stop();
}

void WindowPlace::ManagersPlace(QPoint at) {
  pending_.clear();
  carried_.clear();
  unanswered_.stop();
  form_->WindowMoved(at.x(), at.y());
}

// A window manager's own word on where the window is (a synthetic
// ConfigureNotify, in root coordinates) at none of the places asked for while
// moves are pending: it refused them, as Weston 14 says it does. The toolkit
// may keep the move it was asked for as the window's place (Qt 6.8 does, and
// sees no change in the word), so it is asked for the real place, where the
// window already is; the next move then starts from there.
void WindowPlace::Told(QPoint at) {
  if (pending_.empty() || std::find(pending_.begin(), pending_.end(), at) != pending_.end() ||
      CarriedOutLately(at, Including::kNotTheLast))
    return;
  ++refusals_;
  ManagersPlace(at);
  told_ = at;
  QTimer::singleShot(0, this, [this, at] {
    Guarded(
        [&] {
          if (pending_.empty() && at == QPoint(form_->Left, form_->Top) && at != window_->geometry().topLeft())
            window_->setGeometry(QRect(at, window_->size()));
        },
        Report::StandardError);
  });
}

// A manager that answers at all is only behind: it is given another while.
// One that has answered none of the moves asked for in a whole while refuses
// client moves without a word, and leaves the window where it was: the form
// and the toolkit take that place back, so the next nudge starts from there.
void WindowPlace::Unanswered() {
  if (pending_.empty()) return;
  if (answered_) {
    answered_ = false;
    WaitForAnAnswer();
    return;
  }
  pending_.clear();
  ++refusals_;
  const auto actual = ActualGeometry(window_);
  if (!actual || QPoint(actual->x, actual->y) == window_->geometry().topLeft()) return;
  form_->WindowMoved(actual->x, actual->y);
  Announce(*actual);
}

// Whether `at` is a move carried out lately: a late report of it says
// nothing of where the window is. Under load mutter's word on a move can
// come after the report of a newer one, and the toolkit then reports the
// newer place a second time (docs/developers.md). The manager's word at the
// last move carried out is its answer to the next: at the top edge, mutter
// refuses a move so. Moves a manager has had a while to answer are
// forgotten: a manager may put the window back there itself.
bool WindowPlace::CarriedOutLately(QPoint at, Including last) {
  ForgetOldMoves();
  if (carried_.empty()) return false;
  if (carried_.back().at == at) return last == Including::kTheLast;
  return std::any_of(carried_.begin(), carried_.end(), [&](const Heard& c) { return c.at == at; });
}

bool WindowPlace::PassedByTheServer(QPoint at) {
  ForgetOldMoves();
  return server_moves_.size() > 1 && server_moves_.back().at != at &&
         std::any_of(server_moves_.begin(), server_moves_.end() - 1, [&](const Heard& m) { return m.at == at; });
}

void WindowPlace::ForgetOldMoves() {
  const auto forgotten = std::chrono::steady_clock::now() - std::chrono::milliseconds(kMoveAnswerMs);
  for (auto* moves : {&carried_, &server_moves_})
    while (!moves->empty() && moves->front().when < forgotten) moves->pop_front();
}

void WindowPlace::Reread() {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || xcb_connection_has_error(c) != 0) return;  // the server is going away
  const auto actual = ActualGeometry(window_);
  if (!actual) return;
  const QPoint at(actual->x, actual->y);
  if (at == QPoint(form_->Left, form_->Top) && at == window_->geometry().topLeft()) return;
  pending_.clear();
  carried_.clear();
  unanswered_.stop();
  form_->WindowMoved(at.x(), at.y());
  Announce(*actual);
}
