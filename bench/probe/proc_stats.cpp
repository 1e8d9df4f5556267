/*
 * Reads a process's memory, CPU, fault and context-switch figures from the text files under /proc
 * and compares readings of its threads. The readers keep a struct's default values where a file or
 * field cannot be read, so a process that ends meanwhile yields partial figures rather than an
 * error. ReadTasks builds a table keyed by thread id; the functions after it work on such tables
 * alone, and a count over a period needs one table from before and one from after.
 */
#include "proc_stats.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ProcPath(pid_t pid, const std::string& rest) { return "/proc/" + std::to_string(pid) + rest; }

// What can be read of a file, empty where nothing can: a thread that ends
// between the open and the read fails the read (ESRCH), which the library's
// file buffer throws where a stream would only set its state.
std::string WholeFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream all;
  // Inserting the buffer makes operator<< catch what the buffer throws and set a state bit on the
  // output stream instead, so whatever was read up to then is still returned.
  all << in.rdbuf();
  return all.str();
}

}  // namespace

MemoryStatus ReadMemoryStatus(pid_t pid) {
  MemoryStatus status;
  std::ifstream in(ProcPath(pid, "/status"));
  std::string line;
  while (std::getline(in, line)) {
    // The number starts right after the label, 6 characters here and 8 for "Threads:". The
    // conversion skips the blanks before it and stops at the unit.
    if (line.rfind("VmRSS:", 0) == 0)
      status.rss_kb = std::atol(line.c_str() + 6);
    else if (line.rfind("VmHWM:", 0) == 0)
      status.hwm_kb = std::atol(line.c_str() + 6);
    else if (line.rfind("Threads:", 0) == 0)
      status.threads = std::atoi(line.c_str() + 8);
  }
  return status;
}

ProcessCounters ReadProcessCounters(pid_t pid) {
  ProcessCounters counters;
  const std::string all = WholeFile(ProcPath(pid, "/stat"));
  // The command in field 2 may hold spaces and parentheses: the fields
  // proper start after its last ')'.
  const auto close = all.rfind(')');
  // Two characters on from the parenthesis is field 3. The size test keeps substr from throwing on
  // a truncated line.
  if (close == std::string::npos || close + 2 > all.size()) return counters;
  std::stringstream rest(all.substr(close + 2));
  std::string field;
  // i is the field's number in the whole line, hence the start at 3. Field 3 is a letter and
  // converts to 0, which nothing uses.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    const long long value = std::atoll(field.c_str());
    if (i == 10)
      counters.minor_faults = value;
    else if (i == 12)
      counters.major_faults = value;
    else if (i == 14)
      counters.user_ticks = value;
    else if (i == 15)
      counters.system_ticks = value;
  }
  return counters;
}

// Multiplying before dividing keeps the fraction of a second: at 100 ticks a second, 7 ticks give
// 70000. The result is -1 if the tick rate is unknown.
long long TicksToMicros(long long ticks) {
  static const long kTicksPerSecond = sysconf(_SC_CLK_TCK);
  return kTicksPerSecond > 0 ? ticks * 1000000 / kTicksPerSecond : -1;
}

TaskTable ReadTasks(pid_t pid) {
  TaskTable tasks;
  const std::string base = ProcPath(pid, "/task");
  DIR* dir = opendir(base.c_str());
  if (!dir) return tasks;
  while (dirent* entry = readdir(dir)) {
    // Leaves out "." and "..".
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    TaskCounts counts;
    std::ifstream status(base + "/" + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // Matching only at the start of the line keeps the nonvoluntary line, which contains this
      // label, out of this branch.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        counts.voluntary = std::atoll(line.c_str() + 24);
      else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        counts.involuntary = std::atoll(line.c_str() + 27);
    }
    std::ifstream comm(base + "/" + entry->d_name + "/comm");
    std::getline(comm, counts.name);
    // The state follows the command, which may hold spaces and parentheses.
    const std::string line_of_stat = WholeFile(base + "/" + entry->d_name + "/stat");
    if (const auto close = line_of_stat.rfind(')'); close != std::string::npos && close + 2 < line_of_stat.size())
      counts.state = line_of_stat[close + 2];
    std::ifstream schedstat(base + "/" + entry->d_name + "/schedstat");
    schedstat >> counts.cpu_ns;
    // A thread that ended after it was listed still gets an entry, possibly with zero counts and
    // the state '?', which AllAsleep does not take for sleep.
    tasks[std::atoi(entry->d_name)] = counts;
  }
  closedir(dir);
  return tasks;
}

TaskChange Change(const TaskTable& before, const TaskTable& after) {
  TaskChange change;
  const TaskCounts zero;
  for (const auto& [tid, now] : after) {
    const auto then = before.find(tid);
    // A thread going from 10 voluntary and 2 involuntary switches to 14 and 3 adds 4 and 1 to the
    // sums and "name:5" to by_thread.
    const TaskCounts& was = then == before.end() ? zero : then->second;
    change.voluntary += now.voluntary - was.voluntary;
    change.involuntary += now.involuntary - was.involuntary;
    change.cpu_ns += now.cpu_ns - was.cpu_ns;
    const long long woke = now.voluntary + now.involuntary - was.voluntary - was.involuntary;
    if (woke > 0) change.by_thread += (change.by_thread.empty() ? "" : " ") + now.name + ":" + std::to_string(woke);
  }
  for (const auto& [tid, was] : before) change.threads_ended += after.count(tid) ? 0 : 1;
  change.threads = static_cast<long long>(after.size());
  return change;
}

bool AllAsleep(const TaskTable& tasks) {
  for (const auto& [tid, counts] : tasks)
    if (counts.state != 'S') return false;
  // An empty table means that no thread could be read, which is no sign of sleep.
  return !tasks.empty();
}

bool NothingHappened(const TaskTable& before, const TaskTable& after) {
  // With equal sizes, finding each later thread in the earlier table proves that the two hold the
  // same threads.
  if (before.size() != after.size()) return false;
  for (const auto& [tid, now] : after) {
    const auto then = before.find(tid);
    if (then == before.end() || then->second.voluntary != now.voluntary ||
        then->second.involuntary != now.involuntary || then->second.cpu_ns != now.cpu_ns)
      return false;
  }
  return true;
}
