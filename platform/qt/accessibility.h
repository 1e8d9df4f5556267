#pragma once
// Inside the platform only: what a screen reader finds on our windows,
// through the toolkit's accessibility bridge (AT-SPI on this desktop).
//
// The window is a frame named after the program. Its children are the
// controls that have an accessible name, however deep they lie: a panel that
// only holds others is left out and what it holds stands in its place, and a
// control without a name (a line, a plain panel) is in no screen reader's
// tree. A button or a chip is a push button whose press is its click; one the
// form calls a toggle (TForm::AccessibleChecked) is checkable, and toggled.
// The drop-down is the toolkit's editable combo box under its own name, the
// scroll bar the toolkit's own, the named label a static text.
class QWidget;
class TWinControl;

// Once the toolkit has started: from then on our controls answer for
// themselves before the toolkit's own descriptions of its widgets.
void InstallAccessibility();

// A control's window, from the moment the control has one until it goes.
void AccessibleControlMade(QWidget* widget, TWinControl* control);
void AccessibleControlGone(QWidget* widget);
