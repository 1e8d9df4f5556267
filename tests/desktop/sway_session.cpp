#include "sway_session.h"

#include <X11/Xatom.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "harness/process.h"
#include "xwayland_queries.h"

namespace guides {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

bool InPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// The user sway runs as: this process's own, or `nobody` for root, whom sway
// refuses.
struct SwayUser {
  uid_t uid;
  gid_t gid;
  std::string name;
  bool switched;
};

SwayUser PickUser() {
  if (geteuid() != 0) {
    const passwd* me = getpwuid(geteuid());
    if (me == nullptr) throw SwayUnavailable("this process's user has no name, which XWayland's access list needs");
    return {me->pw_uid, me->pw_gid, me->pw_name, false};
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) throw SwayUnavailable("sway refuses root, and there is no user `nobody` to run it as");
  if (!InPath("setpriv")) throw SwayUnavailable("sway refuses root, and setpriv is not installed to run it as nobody");
  return {nobody->pw_uid, nobody->pw_gid, nobody->pw_name, true};
}

void GiveTo(const fs::path& path, const SwayUser& user) {
  if (user.switched && chown(path.c_str(), user.uid, user.gid) != 0)
    throw std::runtime_error("cannot give " + path.string() + " to " + user.name);
}

// Where a program's output goes, and what it said.
struct Run {
  int status = -1;
  std::string out;
  bool ok() const { return status == 0; }
};

Run RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& out_path) {
  desk::detail::SpawnOptions o;
  o.argv = argv;
  o.env = env;
  o.stdout_path = o.stderr_path = out_path.string();
  const pid_t pid = desk::detail::Spawn(o);
  Run run;
  const auto status = desk::detail::WaitPid(pid, desk::kDefaultTimeout);
  run.status = status ? *status : desk::detail::Terminate(pid, desk::Duration(500));
  if (!status) run.status = -1;
  run.out = ReadFile(out_path);
  return run;
}

std::optional<SwayNode> FindWindow(const QJsonObject& node, Window w, bool floating) {
  if (node.value("window").toDouble(-1) == static_cast<double>(w)) return SwayNode{node, floating};
  const bool workspace = node.value("type").toString() == "workspace";
  for (const char* list : {"nodes", "floating_nodes"}) {
    const bool floating_list = workspace && std::string(list) == "floating_nodes";
    for (const QJsonValue child : node.value(list).toArray())
      if (auto found = FindWindow(child.toObject(), w, floating_list)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::string SwayNode::Describe() const {
  return std::string(floating ? "in its workspace's floating_nodes: " : "not floating: ") +
         QJsonDocument(node).toJson(QJsonDocument::Compact).left(600).toStdString();
}

SwaySession::SwaySession() {
  // A throw from the start leaves no sway and no directory behind.
  try {
    Start();
  } catch (...) {
    Stop();
    throw;
  }
}

void SwaySession::Start() {
  if (!InPath("sway") || !InPath("swaymsg")) throw SwayUnavailable("sway is not installed (scripts/deps.txt has it)");
  if (!InPath("xhost")) throw SwayUnavailable("xhost is not installed (scripts/deps.txt has it)");
  const SwayUser user = PickUser();
  // The output's default size under the X11 backend.
  host_ = std::make_unique<desk::XSession>(1024, 768, desk::WindowManager::kNone);

  // The sway user's own directory: the runtime dir must be theirs, mode 0700.
  std::string pattern = (fs::temp_directory_path() / "desk-sway-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  dir_ = pattern;
  const fs::path runtime = dir_ / "runtime", home = dir_ / "home", config = dir_ / "config",
                 xauthority = dir_ / "xauthority";
  fs::create_directory(runtime);
  fs::create_directory(home);
  chmod(runtime.c_str(), 0700);
  // Nothing but sway's own defaults: no bar, no rules, no key bindings.
  WriteFile(config, "# sway's defaults for a desktop test: no rule floats any window\n");
  // The host's cookie, for sway's connection to it.
  fs::copy_file(host_->xauthority(), xauthority);
  chmod(xauthority.c_str(), 0600);
  for (const fs::path& p : {dir_, runtime, home, config, xauthority}) GiveTo(p, user);

  const std::vector<std::string> env = host_->ProgramEnvironment({
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_STATE_HOME", (home / ".local/state").string()},
      {"XDG_RUNTIME_DIR", runtime.string()},
      {"XAUTHORITY", xauthority.string()},
      {"WLR_BACKENDS", "x11"},
      {"WLR_RENDERER", "pixman"},
      {"WLR_LIBINPUT_NO_DEVICES", "1"},
  });
  const Run version = RunProgram({"sway", "--version"}, env, host_->dir() / "sway-version.txt");
  version_ = version.out.substr(0, version.out.find('\n'));

  std::vector<std::string> argv;
  if (user.switched)
    argv = {"setpriv", "--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid), "--clear-groups",
            "--"};
  argv.insert(argv.end(), {"sway", "-c", config.string()});
  log_path_ = (host_->dir() / "sway.log").string();
  // wlroots gives XWayland one of the displays 0 to 32 alone; where a busy
  // machine's other X servers hold them all, sway comes up without it. Such
  // a sway is ended and another started, until the start's time is over.
  const auto deadline = std::chrono::steady_clock::now() + desk::kStartTimeout;
  for (;;) {
    desk::detail::SpawnOptions o;
    o.argv = argv;
    o.env = env;
    o.stdout_path = o.stderr_path = log_path_;
    sway_pid_ = desk::detail::Spawn(o);
    // sway is up once both of its sockets are there.
    const bool up = desk::WaitUntil(
        [&] {
          for (const auto& entry : fs::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_socket()) continue;
            if (name.rfind("sway-ipc.", 0) == 0) ipc_socket_ = entry.path().string();
            if (name.rfind("wayland-", 0) == 0) wayland_socket_ = entry.path().string();
          }
          return !ipc_socket_.empty() && !wayland_socket_.empty();
        },
        desk::kStartTimeout);
    // It answers once its XWayland has started or failed to.
    const bool answers = up && desk::WaitUntil(
                                   [&] {
                                     try {
                                       Ask("get_version");
                                       return true;
                                     } catch (const std::runtime_error&) {
                                       return false;
                                     }
                                   },
                                   desk::kStartTimeout, desk::Duration(50));
    if (!answers) throw std::runtime_error("sway did not come up:\n" + Log());
    if (ReadFile(log_path_).find("Failed to start Xwayland") == std::string::npos) break;
    desk::detail::Terminate(sway_pid_, desk::Duration(3000));
    sway_pid_ = -1;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("sway found no display free for its XWayland:\n" + Log());
    ipc_socket_.clear();
    wayland_socket_.clear();
    for (const auto& entry : fs::directory_iterator(runtime)) fs::remove(entry.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  AnnounceXWayland();
}

void SwaySession::AnnounceXWayland() {
  // A program sway starts gets XWayland's DISPLAY (XWayland itself starts at
  // the first connection). XWayland lets in only its own user's clients; the
  // test's programs are let in by name, as `xhost` does for a second user.
  const fs::path script = dir_ / "announce.sh", display = dir_ / "display";
  const passwd* me = getpwuid(geteuid());
  WriteFile(script, "xhost +si:localuser:" + std::string(me ? me->pw_name : "root") +
                        " >/dev/null || exit 1\n"
                        "echo \"$DISPLAY\" > " +
                        (dir_ / "display.part").string() + " && mv " + (dir_ / "display.part").string() + " " +
                        display.string() + "\n");
  chmod(script.c_str(), 0644);
  Ask("command exec sh " + script.string());
  if (!desk::WaitUntil([&] { return fs::exists(display); }, desk::kStartTimeout))
    throw std::runtime_error("sway's XWayland did not come up:\n" + Log());
  const std::string text = ReadFile(display);
  xwayland_display_ = text.substr(0, text.find('\n'));
  xwayland_ = XOpenDisplay(xwayland_display_.c_str());
  if (xwayland_ == nullptr)
    throw std::runtime_error("cannot open sway's XWayland display \"" + xwayland_display_ + "\":\n" + Log());
  // Windows are made once sway's X window manager runs, as a desktop's
  // programs start after it: once it owns WM_S0 and redirects the root's
  // children to itself (a window mapped before the redirect never reaches it).
  const Atom wm = XInternAtom(xwayland_, "WM_S0", False);
  const auto redirects = [&] {
    XWindowAttributes root{};
    return XGetWindowAttributes(xwayland_, DefaultRootWindow(xwayland_), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
  };
  if (!desk::WaitUntil([&] { return XGetSelectionOwner(xwayland_, wm) != None && redirects(); }, desk::kStartTimeout))
    throw std::runtime_error("sway's X window manager did not start:\n" + Log());
}

SwaySession::~SwaySession() { Stop(); }

void SwaySession::Stop() {
  if (xwayland_ != nullptr) XCloseDisplay(xwayland_);
  xwayland_ = nullptr;
  if (sway_pid_ > 0) desk::detail::Terminate(sway_pid_, desk::Duration(3000));
  sway_pid_ = -1;
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
  dir_.clear();
}

std::string SwaySession::Log() const { return desk::detail::FileTail(log_path_); }

std::string SwaySession::Ask(const std::string& type) {
  // "command ARGS" sends ARGS as a command; anything else is a message type.
  std::vector<std::string> argv{"swaymsg", "-s", ipc_socket_};
  if (type.rfind("command ", 0) == 0) {
    argv.push_back(type.substr(8));
  } else {
    argv.insert(argv.end(), {"-t", type, "-r"});
  }
  const Run run = RunProgram(argv, host_->ProgramEnvironment(), host_->dir() / "swaymsg.out");
  if (!run.ok()) throw std::runtime_error("swaymsg " + type + " failed: " + run.out + "\n" + Log());
  return run.out;
}

desk::App SwaySession::Launch(const char* binary) {
  return desk::App(
      *host_, binary, {},
      {{"DISPLAY", xwayland_display_}, {"WAYLAND_DISPLAY", wayland_socket_}, {"XDG_SESSION_TYPE", "wayland"}});
}

Window SwaySession::WaitForWindow(pid_t pid) { return WaitForWindowOf(xwayland_, pid, Framing::kTopLevel); }

std::optional<desk::Rect> SwaySession::Geometry(Window w) { return RootGeometry(xwayland_, w); }

std::optional<SwayNode> SwaySession::NodeOf(Window w) {
  const QJsonDocument tree = QJsonDocument::fromJson(QByteArray::fromStdString(Ask("get_tree")));
  if (!tree.isObject()) throw std::runtime_error("sway's tree is not a JSON object");
  return FindWindow(tree.object(), w, false);
}

}  // namespace guides
