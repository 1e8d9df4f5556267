#pragma once
// The window toolbar: one-pixel nudges that put the cursor back on the
// pressed button, the stay-on-top toggle and the close button.
#include <functional>

#include "platform/forms.h"

struct ToolbarVariant {
  bool nudge_moves_cursor;  // every guide but the centre grid
};

// Moves the window by (dx, dy), with no bound; then, where the variant says
// so, puts the cursor 6 pixels right of and below the button's top-left
// corner, from the window's new place; then takes the focus off the button.
void Nudge(TForm& form, const TPanel& toolbar, TBitBtn& button, int dx, int dy, ToolbarVariant variant);

// Switches the stacking band, re-cuts the window, flips `top_most` only after
// the re-cut, and takes the focus off the button.
void ToggleStayOnTop(TForm& form, bool& top_most, TBitBtn& button, const std::function<void()>& recut);

// Disabling the focused button hands the focus to the window; enabling it
// again leaves it unfocused.
void ResetFocus(TBitBtn& button);
