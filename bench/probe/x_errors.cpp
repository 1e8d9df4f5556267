/*
 * Replaces Xlib's default handler, which would exit, with one remembering the latest code.
 */
#include "x_errors.h"

namespace {

int last_error = 0;

int Record(Display*, XErrorEvent* error) {
  last_error = error->error_code;
  return 0;
}

}  // namespace

void RecordXErrors() { XSetErrorHandler(Record); }
void ClearXError() { last_error = 0; }
int LastXError() { return last_error; }
