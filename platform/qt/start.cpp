#include "platform/qt/start.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/forms.h"
#include "platform/qt/session_bus.h"
#include "platform/qt/x11.h"

String ProgramFile() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "Project1";
  return String(path, static_cast<std::size_t>(n));
}

namespace {

// Ends the program at once: also from inside the toolkit's start, where
// nothing may be left to clean up.
[[noreturn]] void NoDisplay(const String& why) {
  std::fprintf(stderr, "%s: %s. It needs an X display: an X11 session, or XWayland in a Wayland session.\n",
               Application->Title.c_str(), why.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// The launcher's start-up notification. Qt would take it out of the
// environment while it starts, beside the thread that loads the font
// configuration and reads the environment; it is taken here first, and the
// launch feedback is ended here once the window shows.
String startup_id;

}  // namespace

// One layout pixel is one screen pixel on every screen, and the windows live
// on X11 (in a Wayland session through XWayland): shapes, placement and
// pointer warps need it. Every change to the environment happens here,
// before a second thread exists.
void PrepareEnvironment() {
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  // Every screen is 96 dpi to these programs, at start and when the desktop
  // changes it later: the style sizes scroll-bar and drop-down arrows and the
  // error box's text by the screen's dpi, which the xcb platform takes from
  // the Xft.dpi resource and from the settings daemon's Xft/DPI.
  setenv("QT_FONT_DPI", "96", 1);
  if (const char* id = getenv("DESKTOP_STARTUP_ID")) startup_id = id;
  unsetenv("DESKTOP_STARTUP_ID");
  // A desktop that asks Qt for Wayland gets X11 all the same; only the
  // headless platforms the tests run on are kept.
  const String platform = getenv("QT_QPA_PLATFORM") != nullptr ? getenv("QT_QPA_PLATFORM") : "";
  if (platform == "offscreen" || platform == "minimal") return;
  const char* display = getenv("DISPLAY");
  if (display == nullptr || *display == '\0') NoDisplay("DISPLAY is not set");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  PrepareSessionBus();  // last: it may start the first thread
}

namespace {

// Qt's messages while it starts are held back: a display it cannot reach
// ends in Qt's abort, and the user is told so in one line instead. Its one
// connection is the only one: no check of our own opens the display first,
// so the display cannot go away between a check and Qt's start.
struct HeldMessage {
  QtMsgType type;
  String category;
  QString text;
};
std::mutex held_lock;
std::vector<HeldMessage> held;
QtMessageHandler passed_on = nullptr;

void ReleaseHeldMessages() {
  const std::lock_guard lock(held_lock);
  for (const HeldMessage& m : held)
    passed_on(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
  held.clear();
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    const std::lock_guard lock(held_lock);
    held.push_back({type, context.category != nullptr ? context.category : "", text});
    return;
  }
  // Qt could not connect, or the display went away while Qt was setting up
  // its connection: asked once more, after the fact, only to say which.
  bool unreachable = false;
  {
    const std::lock_guard lock(held_lock);
    for (const HeldMessage& m : held) unreachable |= m.text.contains(QLatin1String("could not connect to display"));
  }
  const char* display = getenv("DISPLAY");
  if (!unreachable && display != nullptr) {
    xcb_connection_t* again = xcb_connect(display, nullptr);
    unreachable = xcb_connection_has_error(again) != 0;
    xcb_disconnect(again);
  }
  if (unreachable) NoDisplay("cannot open the X display \"" + String(display != nullptr ? display : "") + "\"");
  ReleaseHeldMessages();
  std::fprintf(stderr, "%s: the window system could not be started: %s\n", Application->Title.c_str(),
               text.section('\n', 0, 0).toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void StartToolkit(String& program) {
  static int argc = 1;
  static char* argv[] = {program.data(), nullptr};
  // The font configuration takes about as long to load as Qt takes to start,
  // and the first text needs it: load it beside Qt, not after.
  std::thread fonts([] { FcInit(); });
  // The window's X class (WM_CLASS) is the program's file name, so window
  // lists tell the guides apart and match each to its desktop entry.
  QCoreApplication::setApplicationName(QString::fromStdString(program.substr(program.find_last_of('/') + 1)));
  passed_on = qInstallMessageHandler(HoldStartMessage);
  new QApplication(argc, argv);
  qInstallMessageHandler(passed_on);
  ReleaseHeldMessages();
  fonts.join();
}

// The start-up notification's end, as the desktop's launcher expects it:
// "remove: ID=<id>" to the root window, in pieces of 20 bytes.
void EndLaunchFeedback() {
  if (startup_id.empty()) return;
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return;
  String quoted;  // a value with a space, quote or backslash goes in quotes, escaped
  const bool plain = startup_id.find_first_of(" \"\\") == String::npos;
  for (char ch : startup_id) {
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  const String message = "remove: ID=" + (plain ? startup_id : "\"" + quoted + "\"");
  const xcb_atom_t begin = InternAtom(c, "_NET_STARTUP_INFO_BEGIN"), more = InternAtom(c, "_NET_STARTUP_INFO");
  const xcb_window_t root = RootWindow(c);
  const std::size_t length = message.size() + 1;  // with its terminating NUL
  for (std::size_t sent = 0; sent < length; sent += 20) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 8;
    e.window = root;
    e.type = sent == 0 ? begin : more;
    std::memcpy(e.data.data8, message.c_str() + sent, std::min<std::size_t>(20, length - sent));
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&e));
  }
  xcb_flush(c);
  startup_id.clear();
}
