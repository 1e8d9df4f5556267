// The desktop's size and the pointer.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/native.h"

int GetSystemMetrics(int index) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0;
  const QSize desktop = screen->virtualSize();
  switch (index) {
    case SM_CXVIRTUALSCREEN: return desktop.width();
    case SM_CYVIRTUALSCREEN: return desktop.height();
    default: return 0;
  }
}

bool SetCursorPos(int x, int y) {
  QCursor::setPos(QGuiApplication::primaryScreen(), x, y);
  return true;
}

bool GetCursorPos(TPoint& point) {
  const QPoint at = QCursor::pos();
  point = {at.x(), at.y()};
  return true;
}
