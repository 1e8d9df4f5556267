/*
 * Moves a form or switches its stacking style for a toolbar button, then takes the focus off that
 * button.
 */
#include "shell/toolbar.h"

void Nudge(TForm& form, const TPanel& toolbar, TBitBtn& button, int dx, int dy, ToolbarVariant variant) {
  if (dx != 0) form.Left = form.Left + dx;
  if (dy != 0) form.Top = form.Top + dy;
  if (variant.nudge_moves_cursor)
    SetCursorPos(form.Left + toolbar.Left + button.Left + 6, form.Top + toolbar.Top + button.Top + 6);
  ResetFocus(button);
}

void ToggleStayOnTop(TForm& form, bool& top_most, TBitBtn& button, const std::function<void()>& recut) {
  const TFormStyle style = top_most ? fsNormal : fsStayOnTop;
  form.FormStyle = style;
  recut();
  // If recut throws, top_most keeps its old value and the next press asks for the same style
  // again.
  top_most = style == fsStayOnTop;
  ResetFocus(button);
}

void ResetFocus(TBitBtn& button) {
  button.Enabled = false;
  button.Enabled = true;
}
