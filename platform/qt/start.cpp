#include "platform/qt/start.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <langinfo.h>
#include <malloc.h>
#include <mutex>
#include <strings.h>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/forms.h"
#include "platform/qt/session_bus.h"
#include "platform/qt/visual.h"
#include "platform/qt/x11.h"

String ProgramFile() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "Project1";
  return String(path, static_cast<std::size_t>(n));
}

namespace {

// A program started with standard input, output or error closed (`2>&-`, as
// some launchers do) would hand those numbers to the first files it opens:
// the X connection could become descriptor 2, and a warning written there
// would reach the X server as a request whose answer never comes. Each closed
// one is held by /dev/null opened the wrong way round, before any library
// opens a file, so that reading or writing it still fails as on a closed
// descriptor (`--help >&-` still says the help was lost).
[[gnu::constructor(101)]] void HoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, since those below it are open.
    const int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held == fd) continue;
    static const char kCannot[] = "cannot hold standard input, output and error open\n";
    const ssize_t ignored = write(2, kCannot, sizeof kCannot - 1);
    (void)ignored;
    _exit(1);
  }
}

}  // namespace

namespace {

// While the toolkit connects, standard error goes to a file of its own:
// libxcb writes an X server's refusal ("Authorization required, ...")
// straight to it, a line before ours. Once the toolkit stands, what was held
// is passed on; a start that ends on a line of ours drops it.
class HeldStandardError {
 public:
  void Hold() {
    if (fcntl(STDERR_FILENO, F_GETFD) == -1) return;  // closed: nothing to keep apart
    const int file = memfd_create("held standard error", MFD_CLOEXEC);
    if (file < 0) return;
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(file, STDERR_FILENO) < 0) {
      if (saved >= 0) close(saved);
      close(file);
      return;
    }
    file_ = file;
    saved_.store(saved);
  }
  // Standard error as it was, with what was held written to it or dropped;
  // from any thread, and only the first call does anything.
  void Release(bool pass_on) {
    const int saved = saved_.exchange(-1);
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    char buffer[4096];
    off_t at = 0;
    for (ssize_t got; pass_on && (got = pread(file_, buffer, sizeof buffer, at)) > 0; at += got)
      if (write(STDERR_FILENO, buffer, static_cast<std::size_t>(got)) != got) break;
    close(file_);
  }

 private:
  std::atomic<int> saved_{-1};
  int file_ = -1;
};
HeldStandardError held_standard_error;

// Ends the program at once: also from inside the toolkit's start, where
// nothing may be left to clean up.
[[noreturn]] void NoDisplay(const String& why) {
  held_standard_error.Release(false);
  std::fprintf(stderr, "%s: %s. It needs an X display: an X11 session, or XWayland in a Wayland session.\n",
               Escaped(Application->Title).c_str(), why.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// The address space's limit, for a message: empty where there is none.
String AddressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "";
  return "; its address space is limited to " + std::to_string(limit.rlim_cur / 1024) + " KiB (ulimit -v)";
}

// Out of memory while starting: the toolkit would abort, or carry on without
// the thread it could not start and never show the window. Told in one line.
[[noreturn]] void OutOfMemory(const char* what) {
  held_standard_error.Release(false);
  std::fprintf(stderr, "%s: out of memory: %s%s.\n", Escaped(Application->Title).c_str(), what,
               AddressSpaceLimit().c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// The launcher's start-up notification, taken before the toolkit starts and
// ended here once the window shows (docs/developers.md).
String startup_id;

}  // namespace

// What the program needs to run, with room to spare: the toolkit and its
// threads map 110 to 160 MiB of address space, and the X connection, the
// toolkit's wake-up descriptors, its plugins and the font files take a dozen
// descriptors. Short of these the toolkit fails in many places (it aborts,
// crashes, or shows a window it never paints); the program says so first.
constexpr rlim_t kAddressSpaceNeeded = rlim_t{192} << 20;
constexpr rlim_t kDescriptorsNeeded = 32;

void MakeRoomToRun() {
  // Every thread shares the one heap, so that the toolkit's painting threads
  // cannot use up an address-space limit by chance (docs/developers.md).
  mallopt(M_ARENA_MAX, 1);
  rlimit memory{};
  if (getrlimit(RLIMIT_AS, &memory) == 0 && memory.rlim_cur != RLIM_INFINITY && memory.rlim_cur < kAddressSpaceNeeded) {
    std::fprintf(
        stderr,
        "%s: not enough memory to start: its address space is limited to %llu KiB (ulimit -v); it needs %llu KiB.\n",
        Escaped(Application->Title).c_str(), static_cast<unsigned long long>(memory.rlim_cur / 1024),
        static_cast<unsigned long long>(kAddressSpaceNeeded / 1024));
    std::fflush(stderr);
    std::_Exit(1);
  }
  // The soft limit on descriptors is the program's own to raise, up to the
  // hard one.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= kDescriptorsNeeded) return;
  files.rlim_cur = files.rlim_max == RLIM_INFINITY ? kDescriptorsNeeded : std::min(files.rlim_max, kDescriptorsNeeded);
  setrlimit(RLIMIT_NOFILE, &files);
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur >= kDescriptorsNeeded) return;
  std::fprintf(stderr, "%s: too few files may be open at once: %llu (ulimit -n); it needs %llu.\n",
               Escaped(Application->Title).c_str(), static_cast<unsigned long long>(files.rlim_cur),
               static_cast<unsigned long long>(kDescriptorsNeeded));
  std::fflush(stderr);
  std::_Exit(1);
}

namespace {

// The locale's categories as the C library reads them from the environment.
struct LocaleCategory {
  int category;
  const char* variable;
};
constexpr LocaleCategory kLocaleCategories[] = {
    {LC_CTYPE, "LC_CTYPE"},
    {LC_NUMERIC, "LC_NUMERIC"},
    {LC_TIME, "LC_TIME"},
    {LC_COLLATE, "LC_COLLATE"},
    {LC_MONETARY, "LC_MONETARY"},
    {LC_MESSAGES, "LC_MESSAGES"},
    {LC_PAPER, "LC_PAPER"},
    {LC_NAME, "LC_NAME"},
    {LC_ADDRESS, "LC_ADDRESS"},
    {LC_TELEPHONE, "LC_TELEPHONE"},
    {LC_MEASUREMENT, "LC_MEASUREMENT"},
    {LC_IDENTIFICATION, "LC_IDENTIFICATION"},
};

bool CharacterTypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

bool Set(const char* variable) {
  const char* value = getenv(variable);
  return value != nullptr && *value != '\0';
}

// The environment names a UTF-8 character type where its own is another, so
// that the toolkit starts in it without its four lines about switching
// (docs/developers.md); every other category and the font configuration's
// languages stay as the environment gave them.
void AskForAUtf8CharacterType() {
  // False where the environment names a locale the system lacks: then
  // every category is "C".
  const bool as_named = setlocale(LC_ALL, "") != nullptr;
  if (CharacterTypeIsUtf8()) return;
  String language = setlocale(LC_CTYPE, nullptr);
  language = language.substr(0, language.find_first_of(".@"));
  String utf8;
  for (const String& candidate : {language + ".UTF-8", String("C.UTF-8"), String("C.utf8")})
    if (setlocale(LC_CTYPE, candidate.c_str()) != nullptr && CharacterTypeIsUtf8()) {
      utf8 = candidate;
      break;
    }
  if (utf8.empty()) return;  // the system has no UTF-8 locale at all
  if (!Set("FC_LANG")) {
    String languages;
    FcStrSet* set = FcGetDefaultLangs();
    FcStrList* list = set != nullptr ? FcStrListCreate(set) : nullptr;
    for (FcChar8* one; list != nullptr && (one = FcStrListNext(list)) != nullptr;)
      languages += (languages.empty() ? "" : ":") + String(reinterpret_cast<const char*>(one));
    if (list != nullptr) FcStrListDone(list);
    if (set != nullptr) FcStrSetDestroy(set);
    if (!languages.empty()) setenv("FC_LANG", languages.c_str(), 1);
  }
  // LC_ALL would override the character type, and a locale the system lacks
  // fails the whole locale: each category is then named as it stands.
  if (!as_named || Set("LC_ALL")) {
    for (const LocaleCategory& c : kLocaleCategories) setenv(c.variable, setlocale(c.category, nullptr), 1);
    unsetenv("LC_ALL");
  }
  setenv("LC_CTYPE", utf8.c_str(), 1);
}

}  // namespace

// One layout pixel is one screen pixel on every screen, and the windows live
// on X11 (in a Wayland session through XWayland): shapes, placement and
// pointer warps need it. Every change to the environment happens here,
// before a second thread exists.
void PrepareEnvironment() {
  AskForAUtf8CharacterType();
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  unsetenv("QT_SCALE_FACTOR");
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  if (const char* id = getenv("DESKTOP_STARTUP_ID")) startup_id = id;
  unsetenv("DESKTOP_STARTUP_ID");
  // A desktop that asks Qt for Wayland gets X11 all the same; only the
  // headless platforms the tests run on are kept.
  const String platform = getenv("QT_QPA_PLATFORM") != nullptr ? getenv("QT_QPA_PLATFORM") : "";
  if (platform == "offscreen" || platform == "minimal") return;
  const char* display = getenv("DISPLAY");
  if (display == nullptr || *display == '\0') NoDisplay("DISPLAY is not set");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Last: it forks. A run the bus cannot reach goes on without it, and says so.
  if (const std::optional<SilentSessionBus> silent = PrepareSessionBus()) {
    std::fprintf(stderr, "%s: a screen reader cannot reach this run: %s \"%s\" did not answer within a second.\n",
                 Escaped(Application->Title).c_str(),
                 silent->launcher_only ? "the accessibility launcher on the session bus" : "the session bus",
                 Escaped(silent->address).c_str());
    std::fflush(stderr);
  }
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

// The X server went away: one line in our words instead of the toolkit's and
// Xlib's (docs/developers.md).
bool DisplayLost(const QString& text) { return text.startsWith(QLatin1String("The X11 connection broke")); }

bool ThreadNotStarted(const QString& text) {
  return text.startsWith(QLatin1String("QThread::start: Thread creation error"));
}

[[noreturn]] void EndForLostDisplay() {
  held_standard_error.Release(false);
  const char* display = getenv("DISPLAY");
  std::fprintf(stderr, "%s: the X display \"%s\" went away.\n", Escaped(Application->Title).c_str(),
               Escaped(display != nullptr ? display : "").c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// A warning while the connection is already broken (a shared-memory segment
// the server cannot give) is the lost display's too.
void WatchForALostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  xcb_connection_t* c = XConnection();
  if (DisplayLost(text) || (c != nullptr && xcb_connection_has_error(c) != 0)) EndForLostDisplay();
  // A painting thread that cannot start leaves its share of a paint undone
  // for good: the window would stop painting.
  if (ThreadNotStarted(text)) OutOfMemory("a thread cannot be started");
  passed_on(type, context, text);
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (DisplayLost(text)) EndForLostDisplay();
  // Qt carries on without a thread it could not start (its X event reader,
  // say), and then never shows the window or crashes.
  if (ThreadNotStarted(text)) OutOfMemory("a thread cannot be started");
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
  if (unreachable) NoDisplay("cannot open the X display \"" + Escaped(display != nullptr ? display : "") + "\"");
  held_standard_error.Release(false);
  ReleaseHeldMessages();
  std::fprintf(stderr, "%s: the window system could not be started: %s\n", Escaped(Application->Title).c_str(),
               Escaped(text.section('\n', 0, 0).toStdString()).c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void StartToolkit(String& program) {
  static int argc = 1;
  static char* argv[] = {program.data(), nullptr};
  // The font configuration takes about as long to load as Qt takes to start,
  // and the first text needs it: load it beside Qt, not after.
  // Where no second thread can be had (a tight limit on the address space),
  // the configuration loads before Qt starts instead.
  std::thread fonts;
  try {
    fonts = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    FcInit();
  }
  // The window's X class (WM_CLASS) is the program's file name, so window
  // lists tell the guides apart and match each to its desktop entry.
  QCoreApplication::setApplicationName(QString::fromStdString(program.substr(program.find_last_of('/') + 1)));
  // Every screen is 96 dpi to these programs, at start and when the desktop
  // changes it later, so that no arrow or text changes size (docs/developers.md).
  QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
  passed_on = qInstallMessageHandler(HoldStartMessage);
  held_standard_error.Hold();
  new QApplication(argc, argv);
  held_standard_error.Release(true);
  UseAVisualDrawnRight();  // or the program ends here, with one line
  qInstallMessageHandler(WatchForALostDisplay);
  ReleaseHeldMessages();
  if (fonts.joinable()) fonts.join();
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
