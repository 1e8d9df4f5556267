// The desktop's size, its monitors and the pointer.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/native.h"

// Sizes span all monitors of the desktop together; an index not listed, or no screen, gives 0.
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

TRect OpeningArea() {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return {};
  // The monitors of this X screen only: another screen's (":0.1") share its
  // coordinates but not its pointer.
  const QList<QScreen*> monitors = primary->virtualSiblings();
  // The area then starts at (0, 0), so TForm::Show leaves a designed place unshifted.
  if (monitors.size() <= 1) {
    const QSize desktop = primary->virtualSize();
    return {0, 0, desktop.width(), desktop.height()};
  }
  const QPoint pointer = QCursor::pos();
  // Stands when the pointer lies on none of the monitors.
  QRect area = primary->geometry();
  for (QScreen* monitor : monitors) {
    if (monitor->geometry().contains(pointer)) {
      area = monitor->geometry();
      break;
    }
  }
  // Right and Bottom lie one past the last pixel: a monitor 1920 wide at 1920 gives 3840, where
  // QRect::right() would say 3839.
  return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

// A window across two monitors fails, even if every pixel of it shows: with monitors meeting at x
// = 1920, one from 1900 to 2000 fits neither.
bool LiesOnOneMonitor(const TRect& window) {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return false;
  const QRect wanted(window.Left, window.Top, window.Right - window.Left, window.Bottom - window.Top);
  const QList<QScreen*> monitors = primary->virtualSiblings();
  if (monitors.size() <= 1) return QRect(QPoint(0, 0), primary->virtualSize()).contains(wanted);
  for (QScreen* monitor : monitors)
    if (monitor->geometry().contains(wanted)) return true;
  return false;
}

// The result is true regardless, as Qt does not report whether the pointer moved.
bool SetCursorPos(int x, int y) {
  QCursor::setPos(QGuiApplication::primaryScreen(), x, y);
  return true;
}

bool GetCursorPos(TPoint& point) {
  const QPoint at = QCursor::pos();
  point = {at.x(), at.y()};
  return true;
}
