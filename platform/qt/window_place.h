#pragma once
// Inside the platform only: where the window system has the form's window,
// against the moves the form asked of it.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <xcb/xproto.h>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class QWidget;
class TForm;

class WindowPlace final : public QObject, QAbstractNativeEventFilter {
 public:
  // `send_held_resize` sends the form's latest bounds once a resize held back
  // may go, given where the window system answered the one before it.
  WindowPlace(QWidget* window, TForm* form, std::function<void(std::optional<QRect> answered)> send_held_resize);
  ~WindowPlace() override;

  // A move the form asked for; the window system reports it back, or refuses it.
  void Asked(QPoint to);
  // A resize is about to go out (alone or with a move); called before the
  // request, so that the window system's first word after it is its answer.
  void ResizeGoing(QRect asked);
  // Whether a resize asked for alone must wait, since the one before it is
  // still unanswered; it is then sent once that is answered, or after a while.
  bool HoldResize();
  bool ResizeHeld() const { return resize_held_; }
  // From the first showing on, the window's own reports are heard.
  void Shown();
  // How many asked moves the window system has carried out so far.
  int MovesCarriedOut() const { return carried_out_; }
  // How many times the window system has refused the moves asked of it: said
  // the window stands elsewhere, or answered none for a whole while.
  int Refusals() const { return refusals_; }

 private:
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
  void Reported(QPoint at);
  void Told(QPoint at);
  void Unanswered();
  void Reread();
  void ResizeAnswered(const xcb_configure_notify_event_t* answer);
  void SendHeldResize();

  QWidget* window_;
  TForm* form_;
  std::deque<QPoint> pending_;  // asked for, not yet reported back
  bool answered_ = false;       // some were reported back since the last look
  int carried_out_ = 0;
  int refusals_ = 0;
  QTimer unanswered_;
  std::function<void(std::optional<QRect>)> send_held_resize_;
  bool resize_unanswered_ = false;
  bool resize_held_ = false;
  uint32_t resize_marker_ = 0;  // the X request sent just before the resize
  QRect resize_asked_;
  std::optional<QRect> resize_answered_;
  QTimer resize_unanswered_for_long_;
};
