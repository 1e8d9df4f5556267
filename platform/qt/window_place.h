#pragma once
// Inside the platform only: where the window system has the form's window,
// against the moves the form asked of it.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <chrono>
#include <deque>
#include <optional>

class QWidget;
class TForm;

class WindowPlace final : public QObject, QAbstractNativeEventFilter {
 public:
  WindowPlace(QWidget* window, TForm* form);
  ~WindowPlace() override;

  // A move the form asked for; the window system reports it back, or refuses it.
  void Asked(QPoint to);
  // From the first showing on, the window's own reports are heard.
  void Shown();
  // Whether a move to somewhere other than `to` is still on its way, asked
  // before the last one.
  bool ElsewhereOnItsWay(QPoint to) const;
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
  void WaitForAnAnswer();
  void Unanswered();
  void Reread();
  enum class Including { kTheLast, kNotTheLast };
  bool CarriedOutLately(QPoint at, Including last);
  void ManagersPlace(QPoint at);
  void ForgetOldMoves();
  bool PassedByTheServer(QPoint at);

  QWidget* window_;
  TForm* form_;
  std::deque<QPoint> pending_;  // asked for, not yet reported back
  struct Heard {
    QPoint at;
    std::chrono::steady_clock::time_point when;
  };
  std::deque<Heard> carried_;   // moves asked and reported back lately, the last one last
  bool answered_ = false;       // some were reported back since the last look
  std::optional<QPoint> told_;  // the place a manager's own word last gave
  // Where the X server last said it moved the window on the root, until the
  // manager's own word on that move follows it.
  std::optional<QPoint> moved_by_server_;
  // The places the X server reported lately, in the order it did, the last
  // one last; a few dozen cover a drag's second.
  std::deque<Heard> server_moves_;
  static constexpr std::size_t kServerMovesKept = 64;
  bool in_frame_ = false;               // a manager's frame holds the window: the server tells places in it
  bool moved_by_this_manager_ = false;  // it carried out a move asked since it took the window
  int carried_out_ = 0;
  int refusals_ = 0;
  QTimer unanswered_;
};
