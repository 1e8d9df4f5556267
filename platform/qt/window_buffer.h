#pragma once
// Inside the platform only: room to grow in the buffer a form's window is
// painted into, as the window changes size.
#include <QSize>

class QWidget;

class WindowBuffer {
 public:
  explicit WindowBuffer(QWidget* window) : window_(window) {}

  // The largest the window grows to; none set: its present size.
  void SetLargestSize(QSize size) { largest_ = size; }

  // After the window took its new size: where it has outgrown the room last
  // made, or shrunk to half of it, the buffer is given new room.
  void Resized(QSize size);

 private:
  QWidget* window_;
  QSize largest_;
  QSize room_;  // what the buffer was last made to hold
};
