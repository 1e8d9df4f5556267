/*
 * Asks the X server, over the toolkit's own connection, for what the toolkit does not offer.
 * Callers take the connection from XConnection, check it for null and pass it to the other
 * functions. Each query waits for its reply, frees it and turns a missing one into a plain failure
 * value.
 */
#include "platform/qt/x11.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <string>

xcb_connection_t* XConnection() {
  // qGuiApp is null until the application object exists, and the interface is null where the
  // toolkit does not run on X11.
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
  // ":0.1" gives 1 and ":0" gives 0; an unset or unreadable name also means screen 0.
  if (name == nullptr || xcb_parse_display(name, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  return screen;
}

xcb_window_t RootWindow(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int n = ScreenNumber(); n > 0 && it.rem > 1; --n) xcb_screen_next(&it);
  return it.data->root;
}

bool QueryPointer(xcb_connection_t* c, PointerState& state) {
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, RootWindow(c)), nullptr);
  // On failure the caller's state is left as it was.
  if (reply == nullptr) return false;
  state.x = reply->root_x, state.y = reply->root_y;
  state.left_down = (reply->mask & XCB_BUTTON_MASK_1) != 0;
  std::free(reply);
  return true;
}

bool WindowManagerRuns(xcb_connection_t* c) {
  const std::string name = "WM_S" + std::to_string(ScreenNumber());
  const xcb_atom_t atom = InternAtom(c, name.c_str(), true);
  // Asked with only_if_exists, the server makes no new atom; a name no client has interned can
  // have no owner.
  if (atom == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr);
  const bool runs = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return runs;
}

void StartWindowManagerMove(xcb_connection_t* c, xcb_window_t window, int x, int y) {
  constexpr uint32_t kMoveResizeMove = 8;
  // The press gave us the pointer; the manager cannot take it while we hold it.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window;
  e.type = InternAtom(c, "_NET_WM_MOVERESIZE");
  e.data.data32[0] = static_cast<uint32_t>(x);
  e.data.data32[1] = static_cast<uint32_t>(y);
  e.data.data32[2] = kMoveResizeMove;
  e.data.data32[3] = XCB_BUTTON_INDEX_1;
  e.data.data32[4] = 1;  // from a normal application
  // Sent to the root with the substructure masks, which a window manager selects there; e.window
  // names the window to move.
  xcb_send_event(c, 0, RootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}
