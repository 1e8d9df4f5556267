// Loaded into a program under test (LD_PRELOAD): reports each change to the
// environment made while more than one thread runs, since a getenv on another
// thread may then read an environment half changed. Neither <stdlib.h> nor
// <cstdlib> is included: they declare the functions defined here.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

int Threads() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  int n = 0;
  while (const dirent* e = readdir(tasks))
    if (e->d_name[0] != '.') ++n;
  closedir(tasks);
  return n;
}

void Say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void Check(const char* call, const char* name) {
  const int threads = Threads();
  if (threads <= 1) return;
  char line[512];
  std::snprintf(line, sizeof line, "env-write-probe: %s(%s) with %d threads running\n", call, name ? name : "",
                threads);
  Say(line);
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void Loaded() { Say("env-write-probe: loaded\n"); }

}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
  Check("setenv", name);
  static const auto next = Next<int (*)(const char*, const char*, int)>("setenv");
  return next(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
  Check("unsetenv", name);
  static const auto next = Next<int (*)(const char*)>("unsetenv");
  return next(name);
}

extern "C" int putenv(char* assignment) {
  Check("putenv", assignment);
  static const auto next = Next<int (*)(char*)>("putenv");
  return next(assignment);
}

extern "C" int clearenv() {
  Check("clearenv", nullptr);
  static const auto next = Next<int (*)()>("clearenv");
  return next();
}
