#include "xsettings_daemon.h"

#include <cstdint>
#include <stdexcept>

#include "harness/query.h"

namespace guides {
namespace {

void Append32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

XSettingsDaemon::XSettingsDaemon(desk::XSession& x) : x_(x) {
  window_ = XCreateSimpleWindow(x.dpy(), x.root(), -10, -10, 1, 1, 0, 0, 0);
  const Atom selection = x.atom("_XSETTINGS_S0");
  XSetSelectionOwner(x.dpy(), selection, window_, CurrentTime);
  if (XGetSelectionOwner(x.dpy(), selection) != window_)
    throw std::runtime_error("another settings daemon holds _XSETTINGS_S0");
  Publish();
  // Clients that wait for a manager learn of it from the root.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x.root();
  e.xclient.message_type = x.atom("MANAGER");
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = static_cast<long>(selection);
  e.xclient.data.l[2] = static_cast<long>(window_);
  XSendEvent(x.dpy(), x.root(), False, StructureNotifyMask, &e);
  XSync(x.dpy(), False);
}

void XSettingsDaemon::Set(const std::string& name, int value) {
  settings_[name] = {value, ++serial_};
  Publish();
}

// The XSETTINGS wire form, in this machine's byte order: the order, the
// serial, the count, then each setting's type, name, last change and value.
void XSettingsDaemon::Publish() {
  std::string bytes;
  const std::uint16_t probe = 1;
  bytes += *reinterpret_cast<const char*>(&probe) == 1 ? '\0' : '\1';  // LSBFirst, MSBFirst
  bytes.append(3, '\0');
  Append32(bytes, serial_);
  Append32(bytes, static_cast<std::uint32_t>(settings_.size()));
  for (const auto& [name, setting] : settings_) {
    bytes += '\0';  // an integer
    bytes += '\0';
    const auto length = static_cast<std::uint16_t>(name.size());
    bytes.append(reinterpret_cast<const char*>(&length), 2);
    bytes += name;
    bytes.append((4 - name.size() % 4) % 4, '\0');
    Append32(bytes, setting.changed_at);
    Append32(bytes, static_cast<std::uint32_t>(setting.value));
  }
  if (!desk::SetProperty(x_, window_, "_XSETTINGS_SETTINGS", "_XSETTINGS_SETTINGS", bytes))
    throw std::runtime_error("could not publish the XSETTINGS");
}

}  // namespace guides
