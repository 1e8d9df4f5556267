#pragma once
// X errors do not end the probe: a window may vanish between two requests.
// The handler keeps the last error's code for the code that asked.
#include <X11/Xlib.h>

void RecordXErrors();
void ClearXError();
// The code of the last error since ClearXError, 0 if none came.
int LastXError();
