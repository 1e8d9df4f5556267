#pragma once
// Inside the platform only: the buffer a form's window is painted into, as
// the window changes size.
#include <QSize>

class QWidget;

class WindowBuffer {
 public:
  explicit WindowBuffer(QWidget* window) : window_(window) {}

  // The largest the window grows to; none set: its present size.
  void SetLargestSize(QSize size) { largest_ = size; }

  // After the window took its new size: the buffer takes it too, keeping
  // room to grow, and what the step changed is painted at the window's next
  // paint, not the whole window.
  void Resized(QSize size);

 private:
  bool MakeRoomFor(QSize size);

  QWidget* window_;
  QSize largest_;
  QSize room_;                         // what the buffer was last made to hold
  const void* asked_about_ = nullptr;  // the buffer last looked up
  bool shared_ = false;                // whether it lies in shared memory
};
