/*
 * Puts a screen reader's questions by running gdbus once per call and picking the answer out of
 * its printed text. Output runs the command, AccessibilityLauncher finds or starts the launcher
 * and asks it for the accessibility bus's address, and ScreenReader sends its calls to that
 * address. Replies that do not have the expected form come back as an empty result, nullopt, false
 * or -1, so callers can poll until an object appears.
 */
#include <gtest/gtest.h>

#include "accessibility_bus.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "harness/process.h"

namespace a11y {

namespace {

const char kRoot[] = "/org/a11y/atspi/accessible/root";

// gdbus prints each object reference as ('unique name', objectpath '/path'),
// the type given on the first of a list only.
std::vector<Object> References(const std::string& said) {
  // Only unique names, which begin with a colon, match. "[(':1.5', objectpath '/a'), (':1.5',
  // '/b')]" gives two objects, both on :1.5.
  static const std::regex reference(R"(\('(:[0-9.]+)', (?:objectpath )?'([^']*)'\))");
  std::vector<Object> found;
  for (std::sregex_iterator it(said.begin(), said.end(), reference), end; it != end; ++it)
    found.push_back({(*it)[1], (*it)[2]});
  return found;
}

// A string gdbus prints quoted in single quotes, or in double ones where it
// holds a single quote.
std::string Quoted(const std::string& said, const std::string& before = "") {
  static const std::regex single("'([^']*)'"), twin("\"([^\"]*)\"");
  // The search starts after `before`; where that is absent the result is empty, not a string from
  // elsewhere in the reply.
  const std::size_t from = before.empty() ? 0 : said.find(before);
  if (from == std::string::npos) return "";
  const std::string rest = said.substr(from + before.size());
  std::smatch m;
  // In ("Row's",) there is just one single quote, so the first pattern fails and the second
  // returns Row's.
  if (std::regex_search(rest, m, single) || std::regex_search(rest, m, twin)) return m[1];
  return "";
}

}  // namespace

std::string Output(desk::XSession& x, const std::vector<std::string>& argv) {
  // Static, so that each call in this process writes to a file of its own, whichever session it is
  // for.
  static int counter = 0;
  const std::string out = (x.dir() / ("helper" + std::to_string(++counter) + ".out")).string();
  desk::detail::SpawnOptions o;
  o.argv = argv;
  o.env = x.ProgramEnvironment();
  o.stdout_path = out;
  const pid_t pid = desk::detail::Spawn(o);
  // A helper that hangs is ended, and whatever it had written by then is still returned. The exit
  // status is not passed on: callers judge by the text.
  if (!desk::detail::WaitPid(pid, desk::Duration(5000))) desk::detail::Terminate(pid, desk::Duration(500));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- the launcher ------------------------------------------------------------

AccessibilityLauncher::AccessibilityLauncher(desk::XSession& x, bool screen_reader) : x_(x) {
  const std::string on = screen_reader ? "1" : "0";
  // A desktop whose own programs use the toolkit's accessibility (xfwm4's
  // GTK) has had a launcher started for them by the bus already: a screen
  // reader coming up there turns its switches on, as Orca does.
  if ((owner_ = OwnerPid()) > 0) {
    SetSwitches(screen_reader);
    // pid_ stays -1 here, so the destructor leaves a launcher it did not start running.
    return;
  }
  desk::detail::SpawnOptions o;
  o.argv = {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=" + on, "--screen-reader=" + on};
  o.env = x.ProgramEnvironment();
  o.stdout_path = o.stderr_path = (x.dir() / "at-spi-bus-launcher.log").string();
  pid_ = desk::detail::Spawn(o);
  if (!desk::WaitUntil([&] { return (owner_ = OwnerPid()) > 0; }, desk::kStartTimeout))
    throw std::runtime_error("at-spi-bus-launcher did not come up:\n" + desk::detail::FileTail(o.stdout_path));
  // Our own launcher got its switches as arguments; another owner never saw them.
  if (owner_ != pid_) SetSwitches(screen_reader);  // one the bus started took the name first
}

AccessibilityLauncher::~AccessibilityLauncher() {
  if (pid_ > 0) desk::detail::Terminate(pid_, desk::Duration(1000));
}

void AccessibilityLauncher::SetSwitches(bool screen_reader) {
  // Both properties get the same value. The angle brackets are GVariant text for a boxed value,
  // the type Properties.Set takes.
  for (const char* name : {"IsEnabled", "ScreenReaderEnabled"})
    Output(x_, {"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", name, screen_reader ? "<true>" : "<false>"});
}

// Both questions go to the bus daemon, not to org.a11y.Bus. If the owner leaves between them, the
// second reply holds no number and the result is -1; otherwise "(uint32 1234,)" gives 1234.
pid_t AccessibilityLauncher::OwnerPid() {
  const std::string owned =
      Output(x_, {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                  "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus"});
  if (owned.find("true") == std::string::npos) return -1;
  const std::string pid = Output(
      x_, {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
           "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.a11y.Bus"});
  std::smatch m;
  return std::regex_search(pid, m, std::regex("uint32 ([0-9]+)")) ? std::stoi(m[1]) : -1;
}

// Calls the launcher's own name, so unlike OwnerPid it can make the bus start one. The address is
// what lies between the first and last single quote; with fewer than two quotes it is empty.
std::string AccessibilityLauncher::Bus() {
  const std::string said = Output(x_, {"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                       "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"});
  const std::size_t from = said.find('\''), to = said.rfind('\'');
  return from == std::string::npos || to <= from ? "" : said.substr(from + 1, to - from - 1);
}

std::set<std::string> AccessibilityLauncher::Applications() {
  const std::string bus = Bus();
  std::set<std::string> names;
  if (bus.empty()) return names;
  ScreenReader reader(x_, bus);
  // One more gdbus run per application for its name. Being a set, the result shows two programs of
  // the same name once.
  for (const Object& app : reader.Children({"org.a11y.atspi.Registry", kRoot})) names.insert(reader.Name(app));
  return names;
}

// --- the screen reader's questions -------------------------------------------

std::string ScreenReader::Call(const Object& o, const std::vector<std::string>& method_and_arguments) {
  std::vector<std::string> argv = {"gdbus", "call",          "--address", bus_,      "--dest",
                                   o.bus,   "--object-path", o.path,      "--method"};
  // These must come last: gdbus takes what follows --method as the method's name and then its
  // arguments.
  argv.insert(argv.end(), method_and_arguments.begin(), method_and_arguments.end());
  return Output(x_, argv);
}

std::string ScreenReader::Property(const Object& o, const std::string& interface, const std::string& name) {
  return Call(o, {"org.freedesktop.DBus.Properties.Get", interface, name});
}

// Returns the first match in the registry's order, and nullopt while the program has not
// registered yet.
std::optional<Object> ScreenReader::Application(const std::string& name) {
  for (const Object& app : Children({"org.a11y.atspi.Registry", kRoot}))
    if (Name(app) == name) return app;
  return std::nullopt;
}

std::vector<Object> ScreenReader::Children(const Object& o) {
  return References(Call(o, {"org.a11y.atspi.Accessible.GetChildren"}));
}

std::string ScreenReader::Role(const Object& o) { return Quoted(Call(o, {"org.a11y.atspi.Accessible.GetRoleName"})); }

std::string ScreenReader::Name(const Object& o) {
  // Properties.Get answers with a boxed value, such as (<'Close'>,), so the string is looked for
  // after the "<".
  return Quoted(Property(o, "org.a11y.atspi.Accessible", "Name"), "<");
}

std::string ScreenReader::Description(const Object& o) {
  return Quoted(Property(o, "org.a11y.atspi.Accessible", "Description"), "<");
}

// Bits 0 to 31 come from the first word, 32 to 63 from the second. "[uint32 4112, 0]" is 4096 +
// 16, so it gives 4 and 12: kStateChecked and kStateFocused.
std::set<int> ScreenReader::States(const Object& o) {
  const std::string said = Call(o, {"org.a11y.atspi.Accessible.GetState"});
  std::smatch m;
  std::set<int> states;
  if (!std::regex_search(said, m, std::regex(R"(\[uint32 ([0-9]+), ([0-9]+)\])"))) return states;
  const unsigned long words[] = {std::stoul(m[1]), std::stoul(m[2])};
  for (int bit = 0; bit < 64; ++bit)
    if (words[bit / 32] & (1ul << (bit % 32))) states.insert(bit);
  return states;
}

// Each action is printed as three strings, of which the first, its name, is kept. Its place in the
// list is the index DoAction takes.
std::vector<std::string> ScreenReader::Actions(const Object& o) {
  const std::string said = Call(o, {"org.a11y.atspi.Action.GetActions"});
  static const std::regex action(R"(\('([^']*)', '[^']*', '[^']*'\))");
  std::vector<std::string> names;
  for (std::sregex_iterator it(said.begin(), said.end(), action), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

// False also when no answer arrives, as when the action ends the program before it replies.
bool ScreenReader::DoAction(const Object& o, int index) {
  return Call(o, {"org.a11y.atspi.Action.DoAction", std::to_string(index)}).find("true") != std::string::npos;
}

std::optional<double> ScreenReader::Value(const Object& o, const std::string& which) {
  const std::string said = Property(o, "org.a11y.atspi.Value", which);
  std::smatch m;
  if (!std::regex_search(said, m, std::regex(R"(<([-+0-9.e]+)>)"))) return std::nullopt;
  return std::stod(m[1]);
}

void ScreenReader::SetValue(const Object& o, double value) {
  std::ostringstream variant;
  // std::fixed keeps a decimal point in the text: 300 becomes "<300.000000>", which gdbus reads as
  // a double, where "<300>" would be an integer.
  variant << "<" << std::fixed << value << ">";
  // The reply is dropped; a caller learns what value was taken by asking Value again.
  Call(o, {"org.freedesktop.DBus.Properties.Set", "org.a11y.atspi.Value", "CurrentValue", variant.str()});
}

std::optional<desk::Rect> ScreenReader::Extents(const Object& o) {
  const std::string said = Call(o, {"org.a11y.atspi.Component.GetExtents", "0"});  // screen coordinates
  std::smatch m;
  // The position may be negative, for an object partly off the screen, but the size may not:
  // "((-10, 5, 213, 768),)" is x -10, y 5, width 213, height 768.
  if (!std::regex_search(said, m, std::regex(R"(\(\((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\),\))")))
    return std::nullopt;
  return desk::Rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

}  // namespace a11y
