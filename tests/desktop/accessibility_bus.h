#pragma once
// The accessibility bus of a test's own session, and a screen reader's
// questions on it, asked with gdbus as a screen reader's library asks them.
// Include <gtest/gtest.h> before this header.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace a11y {

// Runs a helper on the session's display and bus; its standard output.
std::string Output(desk::XSession& x, const std::vector<std::string>& argv);

// The session's accessibility launcher (at-spi-bus-launcher), with its two
// switches (the screen reader, accessibility) on or off as a screen
// reader's desktop would have them; it names the accessibility bus on the
// display's root window. Where the session bus has started one already, that
// one is taken, its switches set.
class AccessibilityLauncher {
 public:
  AccessibilityLauncher(desk::XSession& x, bool screen_reader);
  ~AccessibilityLauncher();
  AccessibilityLauncher(const AccessibilityLauncher&) = delete;
  AccessibilityLauncher& operator=(const AccessibilityLauncher&) = delete;
  // The launcher that serves the session: ours, or the one found.
  pid_t pid() const { return owner_; }

  // The process that owns the launcher's name, asked without starting one:
  // the name is one the bus starts a launcher for when someone calls it.
  pid_t OwnerPid();
  // Turns the launcher's two switches on or off, as a screen reader does.
  void SetSwitches(bool screen_reader);
  // The accessibility bus's address, as a screen reader asks for it.
  std::string Bus();
  // The names of the applications the accessibility registry lists.
  std::set<std::string> Applications();

 private:
  desk::XSession& x_;
  pid_t pid_ = -1;    // the one we started, if we did
  pid_t owner_ = -1;  // the one that owns the launcher's name
};

// One object on the accessibility bus.
struct Object {
  std::string bus;  // the application's unique name
  std::string path;
  friend bool operator==(const Object&, const Object&) = default;
};

// AT-SPI state bits (GetState's two words, low word first).
inline constexpr int kStateChecked = 4;
inline constexpr int kStateFocused = 12;

// What a screen reader asks about the objects of an application.
class ScreenReader {
 public:
  ScreenReader(desk::XSession& x, std::string bus) : x_(x), bus_(std::move(bus)) {}

  // The accessible root of the application the registry lists as `name`.
  std::optional<Object> Application(const std::string& name);
  std::vector<Object> Children(const Object& o);
  std::string Role(const Object& o);  // its role's name: "push button", "frame" ...
  std::string Name(const Object& o);
  std::string Description(const Object& o);
  std::set<int> States(const Object& o);
  std::vector<std::string> Actions(const Object& o);
  // Asks the object to do its action `index`; whether it said it did.
  bool DoAction(const Object& o, int index);
  // The Value interface: "CurrentValue", "MinimumValue", "MaximumValue".
  std::optional<double> Value(const Object& o, const std::string& which = "CurrentValue");
  void SetValue(const Object& o, double value);
  // Where it is on the screen.
  std::optional<desk::Rect> Extents(const Object& o);

 private:
  std::string Call(const Object& o, const std::vector<std::string>& method_and_arguments);
  std::string Property(const Object& o, const std::string& interface, const std::string& name);

  desk::XSession& x_;
  std::string bus_;
};

}  // namespace a11y
