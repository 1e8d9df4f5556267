#pragma once
// Inside the platform only: a press on the form's own surface that the form
// answers with the caption drags the window, by the window manager's move or
// by the window's own follow of the pointer.
#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWidget;
class TForm;

class CaptionDrag final : public QObject {
 public:
  CaptionDrag(QWidget* window, TForm* form);

  void Pressed(const QMouseEvent& e);
  void Moved(const QMouseEvent& e);
  void Released(const QMouseEvent& e);
  // A modal box takes the pointer: a follow of our own ends.
  void Blocked();

 private:
  void Start();

  QWidget* window_;
  TForm* form_;
  // How the window follows the pointer while the button is down: the window
  // manager's move, or the window's own.
  enum class State { kNone, kArmed, kFollowing, kManager };
  State state_ = State::kNone;
  QPoint press_;   // where it was pressed, on the screen
  QPoint offset_;  // from the window's corner to where it was pressed
};
