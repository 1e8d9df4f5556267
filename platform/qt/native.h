#pragma once
// Inside the platform only: the Qt widgets behind the controls.
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include "platform/forms.h"

inline QWidget* Q(NativeWidget* w) { return reinterpret_cast<QWidget*>(w); }
inline NativeWidget* N(QWidget* w) { return reinterpret_cast<NativeWidget*>(w); }
inline QPainter* Q(NativePainter* p) { return reinterpret_cast<QPainter*>(p); }
inline NativePainter* N(QPainter* p) { return reinterpret_cast<NativePainter*>(p); }

QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);
QImage ToQImage(const TBitmap& bitmap);  // shares the bitmap's pixels

// Every way from a toolkit event into code of ours goes through Guarded:
// whatever that code throws is shown by the application's error display, or,
// where no box can be shown (while painting, or when the display itself
// fails), written to standard error; the program carries on.
enum class Report { Box, StandardError };
void ReportEscapedException(Report how) noexcept;  // only inside a catch block

template <class Body>
void Guarded(Body&& body, Report how = Report::Box) noexcept {
  try {
    body();
  } catch (...) {
    ReportEscapedException(how);
  }
}

// The desktop's look, with the drop-down's arrow button narrow enough that a
// 39-pixel drop-down still shows its text.
class QStyle;
QStyle* NewGuideStyle();

// Paints the images and labels that lie directly on `owner`, in creation order.
void PaintGraphicChildren(const TWinControl* owner, QPainter& painter);

// A window or panel paints its own face (what lies under its windowed
// children) for any region of itself.
class FacePainter {
 public:
  virtual void PaintFace(QPainter& painter, const QRegion& region) = 0;

 protected:
  ~FacePainter() = default;
};

// A control the toolkit draws with see-through corners paints its parent's
// face under itself first, and counts as opaque: a repaint of the window
// around it then leaves it alone.
void MakeOpaqueOverParent(QWidget* control);
void PaintParentUnder(QWidget* control, const QRegion& region);

// Escape, pressed in a control that keeps keys of the window's (the arrows,
// the digits), gives the focus back to the window and with it those keys.
// True when the key was Escape and so taken.
bool EscapeHandsKeysToWindow(QWidget* control, const QKeyEvent* e);

// Windowed children take their own presses: nothing bubbles up to the form,
// which would take it for a press on its own surface.
void SetUpChildWindow(QWidget* widget);

// The windowed control whose window a press at `point` (in `owner`'s client
// coordinates) belongs to: the topmost shown child window whose rectangle
// holds it, and within that the same again; `owner` itself where no child
// window covers the point. Worked out from the controls' own rectangles and
// stacking, whatever their size, so a one-pixel line is found as surely as a
// button (docs/developers.md: the toolkit's own lookup misses such lines).
TWinControl* WindowedControlAt(TWinControl& owner, QPoint point);

// The form's window gets its shape (client coordinates).
void ApplyWindowShape(TForm* form, const QRegion& shape);
// The form's window is going away: its region goes with it.
void ReleaseWindowRegion(TForm* form);

// What a region handle stands for.
struct HRGN__ {
  QRegion region;
};
// The region the window owns; null when it has none.
HRGN WindowRegion(HWND window);

// Where a window opens on its first showing: the whole desktop where it has one
// monitor; where it has several, the monitor that holds the pointer (the
// primary one where none does), so no window opens across a seam.
TRect OpeningArea();
