#pragma once
// Inside the platform only: a press on the form's own surface that the form
// answers with the caption drags the window, by the window manager's move or
// by the window's own follow of the pointer.
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>

class QMouseEvent;
class QWidget;
class TForm;
class WindowPlace;

class CaptionDrag final : public QObject {
 public:
  CaptionDrag(QWidget* window, TForm* form, const WindowPlace* place);
  ~CaptionDrag() override;

  void Pressed(const QMouseEvent& e);
  void Moved(const QMouseEvent& e);
  void Released(const QMouseEvent& e);
  // A modal box takes the pointer: a follow of our own ends.
  void Blocked();

 private:
  void Start();
  void HandOver();
  void Watch();
  bool Answered();
  bool StandsWhereTheMoveStarted();
  void Ask();
  void ButtonUp(QPoint at, bool from_release);
  void EndWatch();

  QWidget* window_;
  TForm* form_;
  const WindowPlace* place_;
  int carried_out_at_start_ = 0;  // the place's counts when the window began to follow
  int refusals_at_start_ = 0;
  // How the window follows the pointer while the button is down: the window
  // manager's move, or the window's own.
  enum class State { kNone, kArmed, kFollowing, kManager };
  State state_ = State::kNone;
  QPoint press_;             // where it was pressed, on the screen
  QPoint offset_;            // from the window's corner to where it was pressed
  QElapsedTimer following_;  // since the window began to follow the pointer itself
  // While the manager moves the window: whether it has taken the pointer yet
  // or the button is up; where the pointer was when the move was asked for,
  // when the manager had taken it, and when the button came up (and whether
  // that release came to us); and the window that tells when the manager has
  // handled everything asked of it before.
  enum class Phase { kTaking, kMoving, kEnding };
  Phase phase_ = Phase::kTaking;
  QTimer watch_;
  QPoint started_at_, taken_at_, released_at_;
  bool release_reached_us_ = false;
  bool holding_ = false;  // the pointer, by a grab of ours
  xcb_window_t answer_ = XCB_WINDOW_NONE;
  int unanswered_looks_ = 0;
};
