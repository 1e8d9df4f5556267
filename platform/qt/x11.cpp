#include "platform/qt/x11.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

xcb_connection_t* XConnection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool only_if_exists) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, only_if_exists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

int ScreenNumber() {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || xcb_parse_display(name, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  return screen;
}

xcb_window_t RootWindow(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int n = ScreenNumber(); n > 0 && it.rem > 1; --n) xcb_screen_next(&it);
  return it.data->root;
}
