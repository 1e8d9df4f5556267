#pragma once
// A settings daemon of the test's own, as gnome-settings-daemon or
// xfsettingsd would run on a desktop: it owns the screen's XSETTINGS selection
// and publishes integer settings, such as "Xft/DPI" (dots per inch times 1024),
// to every toolkit that listens.
#include <X11/Xlib.h>

#include <map>
#include <string>

#include "harness/xsession.h"

namespace guides {

class XSettingsDaemon {
 public:
  // Takes the selection and announces itself; throws std::runtime_error if
  // another client holds it. Its window lasts as long as the session's
  // connection: the daemon may go before or after the session.
  explicit XSettingsDaemon(desk::XSession& x);
  XSettingsDaemon(const XSettingsDaemon&) = delete;
  XSettingsDaemon& operator=(const XSettingsDaemon&) = delete;

  // Publishes `name` = `value` as a change, with every other setting as it was.
  void Set(const std::string& name, int value);

 private:
  struct Setting {
    int value;
    unsigned changed_at;  // the serial it last changed in
  };
  void Publish();

  desk::XSession& x_;
  Window window_ = 0;
  unsigned serial_ = 0;
  std::map<std::string, Setting> settings_;
};

}  // namespace guides
