/*
 * Builds one region, the frame first and then each direct child's rectangle, and hands it to the
 * window.
 */
#include "shell/window_region.h"

void CutWindowToControls(TForm& form) {
  const int w = form.Width, h = form.Height;
  const int cw = form.ClientWidth, ch = form.ClientHeight;
  const auto [ox, oy] = FrameOffset(w, h, cw, ch);
  HRGN region = CreateRectRgn(0, 0, w, h);
  HRGN client = CreateRectRgn(ox, oy, ox + cw, oy + ch);
  CombineRgn(region, region, client, RGN_DIFF);  // what remains is the frame
  DeleteObject(client);

  const int count = form.ControlCount;
  for (int i = 0; i < count; ++i) {
    const TControl* c = form.Controls[i];
    // Children are placed relative to the client area but the region starts at the window's
    // corner, hence the added offset.
    HRGN part = CreateRectRgn(ox + c->Left, oy + c->Top, ox + c->Left + c->Width, oy + c->Top + c->Height);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  SetWindowRgn(form.Handle, region, true);  // the window owns it from here on
}
