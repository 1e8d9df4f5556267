#include "harness/xsession.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "harness/process.h"
#include "harness/query.h"

namespace desk {
namespace {

// Errors from every session's connection land here; each session and trap
// takes its own out. The handler must not make X requests.
std::mutex g_errors_mutex;
std::vector<std::pair<Display*, XErrorRecord>> g_errors;

int RecordXError(Display* d, XErrorEvent* e) {
  XErrorRecord r;
  r.serial = e->serial;
  r.error_code = e->error_code;
  r.request_code = e->request_code;
  r.minor_code = e->minor_code;
  r.resource = e->resourceid;
  std::lock_guard lock(g_errors_mutex);
  g_errors.emplace_back(d, std::move(r));
  return 0;
}

void InstallErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(RecordXError); });
}

// Removes and returns the errors recorded for `d` whose serial is at least `from`.
std::vector<XErrorRecord> TakeErrorsFor(Display* d, unsigned long from) {
  std::vector<XErrorRecord> out;
  std::lock_guard lock(g_errors_mutex);
  for (auto it = g_errors.begin(); it != g_errors.end();) {
    if (it->first == d && it->second.serial >= from) {
      out.push_back(std::move(it->second));
      it = g_errors.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

std::string TempBase() {
  const char* t = getenv("TMPDIR");
  return (t && *t) ? t : "/tmp";
}

constexpr char kDirPrefix[] = "desk-session-";

// A test process that crashed could not remove its session directory (its X
// server and WM die with it). Directories of ours whose process is gone are
// removed when the next session starts; those of live processes are left.
void RemoveStaleSessionDirs(const std::filesystem::path& base) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kDirPrefix, 0) != 0) continue;
    const std::string rest = name.substr(sizeof kDirPrefix - 1);
    const auto dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash) continue;
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    struct stat st{};
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::filesystem::remove_all(entry.path(), ec);
  }
}

std::string RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(r);
  }
  return out;
}

// One Xauthority entry: family, address, display number, auth name, auth data,
// each but the family as a 16-bit big-endian length and the bytes.
std::string XauthEntry(const std::string& number, const std::string& cookie) {
  auto field = [](const std::string& s) {
    std::string f;
    f += static_cast<char>((s.size() >> 8) & 0xff);
    f += static_cast<char>(s.size() & 0xff);
    return f + s;
  };
  const std::string family = {'\xff', '\xff'};  // FamilyWild: any address
  return family + field("") + field(number) + field("MIT-MAGIC-COOKIE-1") + field(cookie);
}

void WriteFileAtomically(const std::string& path, const std::string& data) {
  const std::string tmp = path + ".new";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << data;
    if (!f.flush()) throw std::runtime_error("cannot write " + tmp);
  }
  std::filesystem::permissions(tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::rename(tmp, path);
}

// Reads the first line a child writes to `fd` once it is ready (Xvfb's display
// number, dbus-daemon's address). Empty if the child closed the pipe (it died)
// or did not answer in time.
std::string ReadReadyLine(int fd, Duration timeout) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return "";
    char buf[32];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    got.append(buf, static_cast<std::size_t>(n));
    if (auto nl = got.find('\n'); nl != std::string::npos) return got.substr(0, nl);
  }
}

// Starts the child that `options_for(fd)` describes, handing it the write end
// of a pipe as `fd`, and returns the first line it writes there once it is
// ready ("" if it died or took too long). `pid` is set as soon as it runs.
std::string SpawnAndReadReadyLine(const std::function<detail::SpawnOptions(int)>& options_for, pid_t& pid) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe2: " + std::string(std::strerror(errno)));
  detail::SpawnOptions o = options_for(ready[1]);
  o.inherit_fds.push_back(ready[1]);
  try {
    pid = detail::Spawn(o);
  } catch (...) {
    close(ready[0]);
    close(ready[1]);
    throw;
  }
  close(ready[1]);
  const std::string line = ReadReadyLine(ready[0], kStartTimeout);
  close(ready[0]);
  return line;
}

}  // namespace

WindowManager DefaultWindowManager() {
  const char* name = getenv("DESK_WINDOW_MANAGER");
  if (!name || !*name || std::strcmp(name, "openbox") == 0) return WindowManager::kOpenbox;
  if (std::strcmp(name, "xfwm4") == 0) return WindowManager::kXfwm4;
  if (std::strcmp(name, "mutter") == 0) return WindowManager::kMutter;
  throw std::invalid_argument(std::string("DESK_WINDOW_MANAGER: no window manager called \"") + name +
                              "\" (openbox, xfwm4, mutter)");
}

const char* WindowManagerName(WindowManager wm) {
  switch (wm) {
    case WindowManager::kNone: return "none";
    case WindowManager::kOpenbox: return "openbox";
    case WindowManager::kXfwm4: return "xfwm4";
    case WindowManager::kMutter: return "mutter";
  }
  return "?";
}

XSession::XSession(int width, int height, bool window_manager)
    : XSession(width, height, window_manager ? DefaultWindowManager() : WindowManager::kNone) {}

XSession::XSession(int width, int height, WindowManager wm) : XSession(width, height, wm, ScreenOptions{}) {}

XSession::XSession(int width, int height, WindowManager wm, ScreenOptions screen)
    : width_(width), height_(height), wm_(wm), screen_(std::move(screen)) {
  const auto t0 = std::chrono::steady_clock::now();
  try {
    Start();
  } catch (...) {
    Shutdown();
    throw;
  }
  startup_time_ = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - t0);
}

XSession::~XSession() { Shutdown(); }

void XSession::Start() {
  if (width_ <= 0 || height_ <= 0) throw std::invalid_argument("XSession: bad screen size");
  InstallErrorHandler();

  RemoveStaleSessionDirs(TempBase());
  std::string tmpl = TempBase() + "/" + kDirPrefix + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  dir_ = tmpl;
  home_ = dir_ / "home";
  for (const char* sub : {".config", ".cache", ".local/share", ".local/state"})
    std::filesystem::create_directories(home_ / sub);
  std::filesystem::create_directories(dir_ / "runtime");
  std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);

  // The display is open only to holders of this cookie, as with xvfb-run.
  cookie_ = RandomBytes(16);
  xauthority_ = (dir_ / "Xauthority").string();
  WriteFileAtomically(xauthority_, XauthEntry("", cookie_));

  std::string log;
  const std::string number = SpawnAndReadReadyLine(
      [&](int ready) {
        detail::SpawnOptions o;
        o.argv = ServerCommand(ready, log);
        o.argv.insert(o.argv.end(), screen_.server_arguments.begin(), screen_.server_arguments.end());
        o.env = detail::EnvironmentWith({});
        o.stdout_path = log;
        o.stderr_path = log;
        return o;
      },
      xvfb_pid_);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error(std::string(screen_.server == XServer::kXvfb ? "Xvfb" : "Xorg") + " did not come up:\n" +
                             detail::FileTail(log));
  display_name_ = ":" + number;
  // Clients find their cookie by display number.
  WriteFileAtomically(xauthority_, XauthEntry(number, cookie_));

  dpy_ = OpenConnection();
  if (!dpy_) throw std::runtime_error("cannot open display " + display_name_ + ":\n" + detail::FileTail(log));
  root_ = DefaultRootWindow(dpy_);

  StartSessionBus();
  if (wm_ != WindowManager::kNone) StartWindowManager();
}

std::vector<std::string> XSession::ServerCommand(int ready_fd, std::string& log) {
  const std::vector<std::string> common = {
      "-displayfd", std::to_string(ready_fd), "-nolisten", "tcp", "-auth", xauthority_, "-noreset", "-dpi", "96",
      "-br"};
  std::vector<std::string> argv;
  if (screen_.server == XServer::kXvfb) {
    log = (dir_ / "xvfb.log").string();
    argv = {"Xvfb", "-screen", "0",
            std::to_string(width_) + "x" + std::to_string(height_) + "x" + std::to_string(screen_.depth)};
  } else {
    log = (dir_ / "xorg.log").string();
    const int max_width = std::max(screen_.max_width, width_), max_height = std::max(screen_.max_height, height_);
    // The starting mode at 10 Hz, with ordinary (not reduced) blanking, keeps
    // its clock under the dummy's limit at any size; the dummy's memory holds
    // the largest screen.
    const int htotal = width_ + 200, vtotal = height_ + 31;
    char modeline[160];
    std::snprintf(modeline, sizeof modeline, "\"session\" %.2f %d %d %d %d %d %d %d %d",
                  htotal * static_cast<double>(vtotal) * 10 / 1e6, width_, width_ + 40, width_ + 80, htotal, height_,
                  height_ + 3, height_ + 8, vtotal);
    const long video_ram_kib = (static_cast<long>(max_width) * max_height * 4 + 1023) / 1024;
    const std::string config = (dir_ / "xorg.conf").string();
    std::filesystem::create_directories(dir_ / "xorg.conf.d");  // none of the system's snippets
    std::ofstream(config) << "Section \"ServerFlags\"\n"
                             "  Option \"AutoAddDevices\" \"false\"\n"
                             "  Option \"AutoEnableDevices\" \"false\"\n"
                             "  Option \"DontVTSwitch\" \"true\"\n"
                             "EndSection\n"
                             "Section \"Device\"\n"
                             "  Identifier \"dummy\"\n"
                             "  Driver \"dummy\"\n"
                             "  VideoRam "
                          << video_ram_kib
                          << "\n"
                             "EndSection\n"
                             "Section \"Monitor\"\n"
                             "  Identifier \"monitor\"\n"
                             "  HorizSync 1.0 - 1000.0\n"
                             "  VertRefresh 5.0 - 200.0\n"
                             "  Modeline "
                          << modeline
                          << "\n"
                             "EndSection\n"
                             "Section \"Screen\"\n"
                             "  Identifier \"screen\"\n"
                             "  Device \"dummy\"\n"
                             "  Monitor \"monitor\"\n"
                             "  DefaultDepth "
                          << screen_.depth
                          << "\n"
                             "  SubSection \"Display\"\n"
                             "    Depth "
                          << screen_.depth
                          << "\n"
                             "    Modes \"session\"\n"
                             "    Virtual "
                          << max_width << " " << max_height
                          << "\n"
                             "  EndSubSection\n"
                             "EndSection\n";
    // -sharevts: no VT of its own to switch to, which would take the screen
    // from every other session's Xorg; -keeptty: it stays in its process group.
    argv = {"Xorg",
            "-config",
            config,
            "-configdir",
            (dir_ / "xorg.conf.d").string(),
            "-logfile",
            (dir_ / "xorg.server.log").string(),
            "-sharevts",
            "-novtswitch",
            "-keeptty"};
  }
  argv.insert(argv.end(), common.begin(), common.end());
  return argv;
}

Display* XSession::OpenConnection() const {
  static std::mutex authorization;  // XSetAuthorization is process-wide
  std::lock_guard lock(authorization);
  static const char kAuthName[] = "MIT-MAGIC-COOKIE-1";
  XSetAuthorization(const_cast<char*>(kAuthName), static_cast<int>(sizeof kAuthName - 1),
                    const_cast<char*>(cookie_.data()), static_cast<int>(cookie_.size()));
  Display* d = XOpenDisplay(display_name_.c_str());
  XSetAuthorization(nullptr, 0, nullptr, 0);
  return d;
}

void XSession::StartSessionBus() {
  // Without a bus of its own a program on this display would autolaunch one
  // through X (dbus-launch), and that daemon outlives the session.
  const std::string log = (dir_ / "dbus.log").string();
  bus_address_ = SpawnAndReadReadyLine(
      [&](int ready) {
        detail::SpawnOptions o;
        o.argv = {"dbus-daemon",
                  "--session",
                  "--nofork",
                  "--nopidfile",
                  "--address=unix:path=" + (dir_ / "bus").string(),
                  "--print-address=" + std::to_string(ready)};
        o.env = ProgramEnvironment();
        o.stdout_path = log;
        o.stderr_path = log;
        return o;
      },
      bus_pid_);
  if (bus_address_.empty()) throw std::runtime_error("dbus-daemon did not come up:\n" + detail::FileTail(log));
}

std::vector<std::string> XSession::ProgramEnvironment(const std::map<std::string, std::string>& extra) const {
  std::map<std::string, std::string> set = {
      {"DISPLAY", display_name_},
      {"XAUTHORITY", xauthority_},
      {"HOME", home_.string()},
      {"XDG_CONFIG_HOME", (home_ / ".config").string()},
      {"XDG_CACHE_HOME", (home_ / ".cache").string()},
      {"XDG_DATA_HOME", (home_ / ".local/share").string()},
      {"XDG_STATE_HOME", (home_ / ".local/state").string()},
      {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
      {"XDG_SESSION_TYPE", "x11"},
  };
  if (!bus_address_.empty()) set["DBUS_SESSION_BUS_ADDRESS"] = bus_address_;
  if (nested()) {
    set["WAYLAND_DISPLAY"] = wayland_display_;
    set["XDG_SESSION_TYPE"] = "wayland";
  }
  for (const auto& [k, v] : extra) set[k] = v;
  std::vector<std::string> unset;
  for (const char* name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
    if (!extra.count(name) && !set.count(name)) unset.push_back(name);
  return detail::EnvironmentWith(set, unset);
}

void XSession::StartWindowManager() {
  const std::string name = WindowManagerName(wm_);
  const std::string log = (dir_ / (name + ".log")).string();
  if (wm_ == WindowManager::kMutter) {
    StartNestedMutter(log);
  } else {
    detail::SpawnOptions o;
    if (wm_ == WindowManager::kOpenbox) o.argv = {"openbox", "--sm-disable"};
    // Its settings daemon (xfconfd) comes up on the session's bus by activation.
    if (wm_ == WindowManager::kXfwm4) o.argv = {"xfwm4", "--replace"};
    o.env = ProgramEnvironment();
    o.stdout_path = log;
    o.stderr_path = log;
    wm_pid_ = detail::Spawn(o);
  }
  const pid_t pid = wm_pid_;
  bool died = false;
  const bool ready = WaitUntil(
      [&] {
        if (WindowManagerReady()) return true;
        if (auto st = detail::WaitPid(pid, Duration(0))) {
          died = true;
          wm_pid_ = -1;
          return true;
        }
        return false;
      },
      kStartTimeout);
  if (!ready || died)
    throw std::runtime_error(name + " " + (died ? "exited" : "did not take over the screen") + " during start-up:\n" +
                             detail::FileTail(log));
  if (!ProbeWindowManaged()) throw std::runtime_error(name + " does not manage new windows:\n" + detail::FileTail(log));
}

namespace {

// The MIT-MAGIC-COOKIE-1 data of the first such entry in an Xauthority file
// (the layout XauthEntry writes); "" if there is none.
std::string CookieFromXauthority(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  auto field = [&](std::string& out) {
    if (at + 2 > data.size()) return false;
    const std::size_t n = (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
    if (at + 2 + n > data.size()) return false;
    out = data.substr(at + 2, n);
    at += 2 + n;
    return true;
  };
  for (;;) {
    std::string address, number, name, cookie;
    if (at + 2 > data.size()) return "";
    at += 2;  // the family
    if (!field(address) || !field(number) || !field(name) || !field(cookie)) return "";
    if (name == "MIT-MAGIC-COOKIE-1" && !cookie.empty()) return cookie;
  }
}

// A pointer theme whose every picture is blank: one transparent image under
// each name the toolkits and mutter ask for.
void WriteBlankCursorTheme(const std::filesystem::path& theme) {
  // Space-separated.
  static const char kNames[] =
      "default left_ptr arrow top_left_arrow left_arrow right_ptr X_cursor context-menu help question_arrow "
      "whats_this pointer pointing-hand pointing_hand hand1 hand2 progress left_ptr_watch half-busy wait "
      "watch busy cell plus crosshair cross tcross text xterm ibeam vertical-text alias link dnd-link copy "
      "dnd-copy move dnd-move fleur size_all all-scroll all-resize move-or-resize-window no-drop dnd-none "
      "not-allowed forbidden circle dnd-unsupported-target dnd-in-drag dnd-ask grab openhand grabbing "
      "closedhand e-resize east-resize right_side w-resize west-resize left_side n-resize north-resize "
      "top_side s-resize south-resize bottom_side ne-resize top_right_corner nw-resize top_left_corner "
      "se-resize bottom_right_corner sw-resize bottom_left_corner ew-resize h_double_arrow "
      "sb_h_double_arrow size_hor col-resize split_h ns-resize v_double_arrow sb_v_double_arrow size_ver "
      "row-resize split_v nesw-resize size_bdiag nwse-resize size_fdiag up_arrow center_ptr zoom-in "
      "zoom-out";
  const std::filesystem::path cursors = theme / "cursors";
  std::filesystem::create_directories(cursors);
  std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=blank\n";
  XcursorImages* images = XcursorImagesCreate(1);
  XcursorImage* image = XcursorImageCreate(24, 24);
  if (!images || !image) throw std::runtime_error("XcursorImageCreate failed");
  image->size = 24;
  image->xhot = image->yhot = 0;
  image->delay = 0;
  std::fill(image->pixels, image->pixels + 24 * 24, 0u);
  images->images[0] = image;
  images->nimage = 1;
  std::istringstream in(kNames);
  const std::vector<std::string> names{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  const std::string first = (cursors / names.front()).string();
  const bool saved = XcursorFilenameSaveImages(first.c_str(), images);
  XcursorImagesDestroy(images);
  if (!saved) throw std::runtime_error("cannot write " + first);
  for (std::size_t i = 1; i < names.size(); ++i) std::filesystem::create_symlink(names.front(), cursors / names[i]);
}

}  // namespace

// mutter, ended, leaves its XWayland's lock files (they hold mutter's pid)
// and sockets behind; they go with it, so that a long run leaves /tmp as it
// found it.
void XSession::EndMutter() {
  if (dpy_) {
    XCloseDisplay(dpy_);
    TakeErrorsFor(dpy_, 0);
    dpy_ = nullptr;
  }
  if (wm_pid_ <= 0) return;
  const pid_t mutter = wm_pid_;
  detail::Terminate(wm_pid_, Duration(2000));
  wm_pid_ = -1;
  int first = -1;
  if (display_name_.size() > 1 && display_name_[0] == ':') first = std::atoi(display_name_.c_str() + 1);
  // Its private display, for the services it starts, is the next free one.
  for (int n = first; first >= 0 && n < first + 50; ++n) {
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    std::ifstream in(lock);
    pid_t holder = 0;
    if (!(in >> holder) || holder != mutter) continue;
    std::error_code ec;
    std::filesystem::remove(lock, ec);
    std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(n), ec);
  }
}

std::string XSession::StartMutterOnce(const detail::SpawnOptions& o, const std::string& report,
                                      const std::string& log) {
  std::string display, xauthority;
  bool died = false;
  wm_pid_ = detail::Spawn(o);
  WaitUntil(
      [&] {
        std::ifstream in(report);
        if (std::getline(in, display) && std::getline(in, xauthority)) return true;
        if (detail::WaitPid(wm_pid_, Duration(0))) {
          died = true;
          wm_pid_ = -1;
          return true;
        }
        return false;
      },
      kStartTimeout);
  if (died || display.empty())
    return std::string("mutter ") + (died ? "exited" : "did not start its XWayland") + " during start-up:\n" +
           detail::FileTail(log);
  const std::string cookie = CookieFromXauthority(xauthority);
  if (cookie.empty()) return "no cookie for mutter's XWayland in " + xauthority;
  display_name_ = display;
  xauthority_ = xauthority;
  cookie_ = cookie;
  atoms_.clear();
  dpy_ = OpenConnection();
  if (!dpy_) return "cannot open mutter's XWayland " + display + ":\n" + detail::FileTail(log);
  return "";
}

void XSession::StartNestedMutter(const std::string& log) {
  // Its socket lies in the session's own XDG_RUNTIME_DIR.
  wayland_display_ = "wayland-desk";
  // mutter runs this once its XWayland is up, with DISPLAY and XAUTHORITY
  // naming it; it says so in a file and waits as long as mutter runs.
  const std::string report = (dir_ / "mutter-xwayland").string();
  detail::SpawnOptions o;
  o.argv = {"mutter",
            "--nested",
            "--wayland",
            "--sm-disable",
            "--wayland-display=" + wayland_display_,
            "--",
            "sh",
            "-c",
            R"(printf '%s\n%s\n' "$DISPLAY" "$XAUTHORITY" > "$0.new" && mv "$0.new" "$0" && exec sleep infinity)",
            report};
  // Its settings from a file of the session's own: no animation, so a window
  // shows at once where and as it is.
  const std::filesystem::path settings = home_ / ".config/glib-2.0/settings";
  std::filesystem::create_directories(settings);
  std::ofstream(settings / "keyfile") << "[org/gnome/desktop/interface]\nenable-animations=false\n"
                                         "cursor-theme='default'\n";
  // Nested, mutter draws the pointer into its output, where a screenshot would
  // find it over the control just clicked: every pointer picture, mutter's and
  // the programs', is blank. Both look in the user's "default" theme.
  WriteBlankCursorTheme(home_ / ".icons/default");
  // Its one output, the window on the X server, takes the session's size.
  // RUNNING_UNDER_GDM: mutter then looks for its XWayland's display numbers
  // from 1024 on, away from the other sessions' X servers, which take the
  // lowest free numbers; it changes nothing else in mutter 43 and 48
  // (docs/developers.md).
  o.env = ProgramEnvironment({{"MUTTER_DEBUG_DUMMY_MODE_SPECS", std::to_string(width_) + "x" + std::to_string(height_)},
                              {"GSETTINGS_BACKEND", "keyfile"},
                              {"RUNNING_UNDER_GDM", "1"}});
  o.stdout_path = log;
  o.stderr_path = log;

  // From here on dpy() is XWayland, where the programs' windows are, and the
  // X server the session started is the host: what the user sees and presses.
  host_dpy_ = dpy_;
  host_root_ = root_;
  dpy_ = nullptr;
  // mutter picks its XWayland's display numbers by the lock files in /tmp,
  // and so do the other sessions' X servers; a number another took a moment
  // before can still fail it (the socket "Address already in use", or its
  // XWayland losing mutter at once). A start that fails so is the machine's,
  // not the programs': a new one picks anew, for as long as a start may take.
  std::string failure;
  const auto give_up = std::chrono::steady_clock::now() + kStartTimeout;
  do {
    failure = StartMutterOnce(o, report, log);
    if (failure.empty()) break;
    EndMutter();
    std::filesystem::remove(report);
  } while (std::chrono::steady_clock::now() < give_up);
  if (!failure.empty()) throw std::runtime_error(failure);
  root_ = DefaultRootWindow(dpy_);
  const int screen = DefaultScreen(dpy_);
  if (DisplayWidth(dpy_, screen) != width_ || DisplayHeight(dpy_, screen) != height_)
    throw std::runtime_error("mutter's XWayland is " + std::to_string(DisplayWidth(dpy_, screen)) + "x" +
                             std::to_string(DisplayHeight(dpy_, screen)) + ", not the session's " +
                             std::to_string(width_) + "x" + std::to_string(height_) + ":\n" + detail::FileTail(log));
}

void XSession::RestartWindowManager() {
  if (wm_ == WindowManager::kMutter) throw std::logic_error("RestartWindowManager: mutter's XWayland goes with it");
  if (wm_ == WindowManager::kNone || !dpy_)
    throw std::logic_error("RestartWindowManager: no window manager to restart");
  if (wm_pid_ > 0) detail::Terminate(wm_pid_, Duration(2000));
  wm_pid_ = -1;
  // The old manager's selection must be gone before the new one can claim it.
  WaitUntil([&] { return XGetSelectionOwner(dpy_, atom("WM_S0")) == None; });
  StartWindowManager();
}

void XSession::KillWindowManager() {
  if (wm_ == WindowManager::kMutter) throw std::logic_error("KillWindowManager: mutter's XWayland goes with it");
  if (wm_pid_ <= 0 || !dpy_) throw std::logic_error("KillWindowManager: no window manager runs");
  kill(wm_pid_, SIGKILL);
  detail::Terminate(wm_pid_, Duration(2000));
  wm_pid_ = -1;
  WaitUntil([&] { return XGetSelectionOwner(dpy_, atom("WM_S0")) == None; });
}

void XSession::EndServer() {
  if (host_dpy_) {
    XCloseDisplay(host_dpy_);
    TakeErrorsFor(host_dpy_, 0);
    host_dpy_ = nullptr;
  }
  if (dpy_) {
    XCloseDisplay(dpy_);
    TakeErrorsFor(dpy_, 0);
    dpy_ = nullptr;
  }
  if (xvfb_pid_ > 0) detail::Terminate(xvfb_pid_, Duration(3000));
  xvfb_pid_ = -1;
}

bool XSession::ProbeWindowManaged() {
  // A WM may announce itself before it handles map requests properly: a window
  // mapped just then either bypasses it (is mapped, unframed, never managed)
  // or is silently never mapped. So map a probe window, again if need be,
  // until the WM takes it into its client list; after that every window is
  // managed.
  XSetWindowAttributes a{};
  Window probe = XCreateWindow(dpy_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, 0, &a);
  XStoreName(dpy_, probe, "desk probe");
  auto listed = [&] {
    auto list = GetProperty(*this, root_, "_NET_CLIENT_LIST");
    if (!list) return false;
    for (auto w : list->values)
      if (w == probe) return true;
    return false;
  };
  // Viewable while still a child of the root: the map went through unredirected.
  auto bypassed = [&] {
    Window root_ret = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, probe, &root_ret, &parent, &children, &n)) return false;
    if (children) XFree(children);
    return parent == root_ && WindowViewable(*this, probe);
  };
  bool managed = false;
  Duration patience(25);  // doubled after each miss, for a slow machine
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (!managed && std::chrono::steady_clock::now() < deadline) {
    XMapWindow(dpy_, probe);
    XSync(dpy_, False);
    bool missed = false;
    WaitUntil([&] { return (managed = listed()) || (missed = bypassed()); }, patience, Duration(2));
    if (!managed) {
      XUnmapWindow(dpy_, probe);
      XSync(dpy_, False);
      patience = std::min(patience * 2, Duration(1000));
    }
  }
  XDestroyWindow(dpy_, probe);
  XSync(dpy_, False);
  // Wait for the WM to drop it again, so tests see only their own windows.
  WaitUntil([&] {
    auto list = GetProperty(*this, root_, "_NET_CLIENT_LIST");
    if (!list) return true;
    for (auto w : list->values)
      if (w == probe) return false;
    return true;
  });
  return managed;
}

bool XSession::WindowManagerReady() {
  // A WM owns WM_S0 once it has claimed the screen (it holds
  // SubstructureRedirect on the root by then), and sets up
  // _NET_SUPPORTING_WM_CHECK right after: a child window naming itself.
  if (XGetSelectionOwner(dpy_, atom("WM_S0")) == None) return false;
  auto check = GetProperty(*this, root_, "_NET_SUPPORTING_WM_CHECK");
  if (!check || check->format != 32 || check->values.empty()) return false;
  const Window w = check->values[0];
  auto self = GetProperty(*this, w, "_NET_SUPPORTING_WM_CHECK");
  return self && self->format == 32 && !self->values.empty() && self->values[0] == w;
}

Atom XSession::atom(std::string_view name) {
  if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
  std::string n(name);
  Atom a = XInternAtom(dpy_, n.c_str(), False);
  atoms_.emplace(std::move(n), a);
  return a;
}

std::vector<XErrorRecord> XSession::TakeErrors() {
  if (!dpy_) return {};
  XSync(dpy_, False);
  auto out = TakeErrorsFor(dpy_, 0);
  for (auto& e : out) {
    char text[256] = {0};
    XGetErrorText(dpy_, e.error_code, text, sizeof text);
    e.text = text;
  }
  return out;
}

void XSession::Shutdown() {
  if (host_dpy_) {
    XCloseDisplay(host_dpy_);
    TakeErrorsFor(host_dpy_, 0);
    host_dpy_ = nullptr;
  }
  if (wm_ == WindowManager::kMutter) EndMutter();
  if (dpy_) {
    XCloseDisplay(dpy_);
    TakeErrorsFor(dpy_, 0);
    dpy_ = nullptr;
  }
  if (wm_pid_ > 0) detail::Terminate(wm_pid_, Duration(2000));
  wm_pid_ = -1;
  // The bus's process group holds what it activated (the accessibility bus).
  if (bus_pid_ > 0) detail::Terminate(bus_pid_, Duration(2000));
  bus_pid_ = -1;
  if (xvfb_pid_ > 0) detail::Terminate(xvfb_pid_, Duration(3000));
  xvfb_pid_ = -1;
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

ErrorTrap::ErrorTrap(XSession& session) : ErrorTrap(session, session.dpy()) {}

ErrorTrap::ErrorTrap(XSession&, Display* connection)
    : connection_(connection), first_serial_(NextRequest(connection)) {}

bool ErrorTrap::Failed() {
  XSync(connection_, False);
  return !TakeErrorsFor(connection_, first_serial_).empty();
}

}  // namespace desk
