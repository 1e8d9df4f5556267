#include "platform/state_file.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ToQString(const String& s) { return QString::fromStdString(s); }

String DirectoryOf(const String& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == String::npos ? String(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Each missing folder on the way, private to the user as state should be.
bool MakeDirectory(const String& directory, String& why) {
  for (std::size_t at = 1; at <= directory.size(); ++at) {
    if (at < directory.size() && directory[at] != '/') continue;
    const String part = directory.substr(0, at);
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    why = std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = std::strerror(ENOTDIR);
    return false;
  }
  return true;
}

}  // namespace

String StateDirectory(const String& folder) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return String(state) + "/" + folder;
  const char* home = std::getenv("HOME");
  return String(home != nullptr ? home : "") + "/.local/state/" + folder;
}

StateRead ReadStateFile(const String& path, std::size_t max_bytes) {
  StateRead read;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    read.outcome = errno == ENOENT ? StateRead::kMissing : StateRead::kRefused;
    read.why = errno == ENOENT ? "there is none" : std::strerror(errno);
    return read;
  }
  read.outcome = StateRead::kRefused;
  // A pipe or a device could hold the start up forever.
  if (!S_ISREG(st.st_mode)) {
    read.why = "it is not a file";
    return read;
  }
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    read.why = "it is larger than " + std::to_string(max_bytes / 1024) + " KiB";
    return read;
  }
  if (st.st_size == 0) {
    read.why = "it is empty";
    return read;
  }
  if (access(path.c_str(), R_OK) != 0) {
    read.why = std::strerror(errno);
    return read;
  }
  const QSettings settings(ToQString(path), QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) {
    read.why = "it is not a state file";
    return read;
  }
  for (const QString& key : settings.allKeys()) {
    const QVariant value = settings.value(key);
    // A value with a comma reads as a list, which no state holds.
    if (value.typeId() != QMetaType::QString) {
      read.why = "its " + key.toStdString() + " is not one value";
      return read;
    }
    read.values[key.toStdString()] = value.toString().toStdString();
  }
  read.outcome = StateRead::kRead;
  return read;
}

bool WriteStateFile(const String& path, const StateValues& values, String& why) {
  if (!MakeDirectory(DirectoryOf(path), why)) {
    why = "its folder cannot be made: " + why;
    return false;
  }
  // The settings are written to a name of this process's own and then put in
  // place: the settings object never opens, locks or reads the old file, which
  // may be anything, and several guides closing at once each rename a whole
  // file of their own.
  const String own = path + ".new-" + std::to_string(getpid());
  QFile::remove(ToQString(own));
  bool written = false;
  {
    QSettings settings(ToQString(own), QSettings::IniFormat);
    for (const auto& [key, value] : values) settings.setValue(ToQString(key), ToQString(value));
    settings.sync();
    written = settings.status() == QSettings::NoError;
  }
  if (written && std::rename(own.c_str(), path.c_str()) == 0) return true;
  const int error = errno;
  QFile::remove(ToQString(own));
  why = written ? std::strerror(error) : "it cannot be written there";
  if (!written && access(DirectoryOf(path).c_str(), W_OK) != 0) why = std::strerror(errno);
  return false;
}
