#pragma once
// The cut of a window down to its controls, so the screen beneath shows
// everywhere else.
#include "platform/forms.h"

// Cuts the window to the union of its direct children. A framed window keeps
// its frame; controls inside a panel count only through the panel.
void CutWindowToControls(TForm& form);
