/*
 * Puts questions and requests about the pointer, window places and the window manager to the X
 * server through raw xcb calls. A question waits for its reply, frees it and hands back a plain
 * value, a missing reply counting as no or none. Requests without a reply are only queued by xcb,
 * so they end in a flush. Words to the window manager go through SendToWindowManager, to the root
 * window of the screen that DISPLAY names.
 */
#include "platform/qt/x11.h"

#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

// Null before the application object exists and where the toolkit runs on something other than
// X11, so callers test it first.
xcb_connection_t* XConnection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// With only_if_exists, a name nobody has interned gives XCB_ATOM_NONE, the same as a failed reply.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool only_if_exists) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, only_if_exists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// DISPLAY ":0.1" gives 1 and ":0" gives 0; an unset or unreadable one gives 0 too.
int ScreenNumber() {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || xcb_parse_display(name, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  return screen;
}

xcb_screen_t* ToolkitScreen(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Stopping at the last screen keeps the iterator on real data: with two screens and number 5,
  // one step is taken and the second screen is used.
  for (int n = ScreenNumber(); n > 0 && it.rem > 1; --n) xcb_screen_next(&it);
  return it.data;
}

xcb_window_t RootWindow(xcb_connection_t* c) { return ToolkitScreen(c)->root; }

// The selection is named per screen: the prefix "WM_S" on screen 0 asks for the owner of "WM_S0".
bool ScreenSelectionOwned(xcb_connection_t* c, const char* prefix) {
  const std::string name = prefix + std::to_string(ScreenNumber());
  const xcb_atom_t atom = InternAtom(c, name.c_str(), true);
  if (atom == XCB_ATOM_NONE) return false;  // never made, so never owned
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr);
  const bool owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return owned;
}

// Positions are root coordinates. On failure the state is left as it was.
bool QueryPointer(xcb_connection_t* c, PointerState& state) {
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, RootWindow(c)), nullptr);
  if (reply == nullptr) return false;
  state.x = reply->root_x, state.y = reply->root_y;
  state.left_down = (reply->mask & XCB_BUTTON_MASK_1) != 0;
  std::free(reply);
  return true;
}

// x and y are the pointer's place on the root. The final 1 tells the manager that an ordinary
// application asks.
void StartWindowManagerMove(xcb_connection_t* c, xcb_window_t window, int x, int y) {
  constexpr uint32_t kMoveResizeMove = 8;
  // The press gave us the pointer; the manager cannot take it while we hold it.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  SendToWindowManager(c, window, "_NET_WM_MOVERESIZE",
                      {static_cast<uint32_t>(x), static_cast<uint32_t>(y), kMoveResizeMove, XCB_BUTTON_INDEX_1, 1});
}

void SendToWindowManager(xcb_connection_t* c, xcb_window_t window, const char* type, std::array<uint32_t, 5> data) {
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window;
  e.type = InternAtom(c, type);
  for (std::size_t i = 0; i < data.size(); ++i) e.data.data32[i] = data[i];
  // Window managers select these two masks on the root, so the event reaches them there although
  // it names another window.
  xcb_send_event(c, 0, RootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}

void CancelWindowManagerMove(xcb_connection_t* c, xcb_window_t window) {
  constexpr uint32_t kMoveResizeCancel = 11;
  SendToWindowManager(c, window, "_NET_WM_MOVERESIZE", {0, 0, kMoveResizeCancel, XCB_BUTTON_INDEX_1, 1});
}

// The probe is never mapped, so nothing appears on screen. A manager that knows the request
// answers by setting _NET_FRAME_EXTENTS on it, which WindowManagerAnswered looks for.
xcb_window_t AskWindowManagerToAnswer(xcb_connection_t* c) {
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, RootWindow(c), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  SendToWindowManager(c, probe, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
  return probe;
}

// Looks once and does not wait for the manager: false may mean only that no answer has come yet.
bool WindowManagerAnswered(xcb_connection_t* c, xcb_window_t probe) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, probe, InternAtom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_ANY, 0, 4), nullptr);
  const bool answered = reply != nullptr && reply->type != XCB_ATOM_NONE;
  std::free(reply);
  return answered;
}

// Finds out by trying a grab, and lets go at once if it succeeds. A grab this connection already
// holds would be replaced and then released, so this must not be called during one.
bool PointerHeldElsewhere(xcb_connection_t* c) {
  xcb_grab_pointer_reply_t* reply =
      xcb_grab_pointer_reply(c,
                             xcb_grab_pointer(c, 0, RootWindow(c), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                              XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                             nullptr);
  if (reply == nullptr) return false;
  const uint8_t status = reply->status;
  std::free(reply);
  if (status == XCB_GRAB_STATUS_SUCCESS) {
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
  }
  return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// Translating the window's own corner gives its place on the root even inside a manager's frame,
// where its geometry is relative to the frame.
bool WindowOnRoot(xcb_connection_t* c, xcb_window_t window, int& x, int& y) {
  xcb_translate_coordinates_reply_t* at =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, RootWindow(c), 0, 0), nullptr);
  if (at == nullptr) return false;
  x = at->dst_x, y = at->dst_y;
  std::free(at);
  return true;
}

// Negative places survive the cast: -5 becomes 0xFFFFFFFB, whose low 16 bits the server reads as
// -5 again.
void MoveWindowOnRoot(xcb_connection_t* c, xcb_window_t window, int x, int y) {
  const uint32_t place[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  xcb_flush(c);
}

// One request carries place and size together, so no state in between is shown. The values must
// stand in the order of the mask bits: x, y, width, height.
void PlaceWindowOnRoot(xcb_connection_t* c, xcb_window_t window, int x, int y, int width, int height) {
  const uint32_t geometry[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                               static_cast<uint32_t>(height)};
  xcb_configure_window(c, window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
  xcb_flush(c);
}

void ResizeWindowOnRoot(xcb_connection_t* c, xcb_window_t window, int width, int height) {
  const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(c);
}

// The pointer stays held after a true return until it is ungrabbed. False covers a grab held by
// another client and a window that is not viewable.
bool HoldPointer(xcb_connection_t* c, xcb_window_t window) {
  // Owner events: our own windows still get theirs; the rest go nowhere.
  xcb_grab_pointer_reply_t* reply =
      xcb_grab_pointer_reply(c,
                             xcb_grab_pointer(c, 1, window, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                              XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                             nullptr);
  const bool held = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  return held;
}
