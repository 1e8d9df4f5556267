#pragma once
// The desktop's clipboard.
#include "platform/system.h"

// Puts `text` on the clipboard and, where the desktop has one, in the primary
// selection, so that a paste and a middle click both give it.
void CopyToClipboard(const String& text);
