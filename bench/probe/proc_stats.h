#pragma once
// What /proc tells of the program: its memory, its CPU time, its page faults
// and, thread by thread, its context switches.
#include <sys/types.h>

#include <map>
#include <string>

struct MemoryStatus {
  long rss_kb = -1;
  long hwm_kb = -1;
  int threads = -1;
};

// VmRSS, VmHWM and Threads of /proc/PID/status.
MemoryStatus ReadMemoryStatus(pid_t pid);

// The whole process's counters from /proc/PID/stat, threads that have ended
// included: user and system time in clock ticks, minor and major faults.
struct ProcessCounters {
  long long user_ticks = 0;
  long long system_ticks = 0;
  long long minor_faults = 0;
  long long major_faults = 0;
  long long Ticks() const { return user_ticks + system_ticks; }
  long long Faults() const { return minor_faults + major_faults; }
};

ProcessCounters ReadProcessCounters(pid_t pid);
long long TicksToMicros(long long ticks);

// One thread's context switches (/proc/PID/task/TID/status) and CPU time in
// nanoseconds (its schedstat, finer than ticks). The switch counters are kept
// per thread, so a process's are the sum over its threads.
struct TaskCounts {
  std::string name;  // the thread's comm, as the program or Qt named it
  char state = '?';  // field 3 of its stat: 'S' asleep, 'R' running or waiting for a CPU, ...
  long long voluntary = 0;
  long long involuntary = 0;
  long long cpu_ns = 0;
};

using TaskTable = std::map<int, TaskCounts>;
TaskTable ReadTasks(pid_t pid);

// From one reading of every thread to a later one. A thread that started
// between them counts from zero; one that ended takes its counts with it and
// is only counted in threads_ended.
struct TaskChange {
  long long voluntary = 0;
  long long involuntary = 0;
  long long cpu_ns = 0;
  long long threads = 0;
  long long threads_ended = 0;
  // "name:count" for each thread that woke, in thread-id order: which of
  // the program's threads the wake-ups fell on.
  std::string by_thread;
  long long WakeUps() const { return voluntary + involuntary; }
};

TaskChange Change(const TaskTable& before, const TaskTable& after);

// Whether every thread is asleep ('S'): none running, none waiting for a CPU
// with work in hand, none blocked on a disk.
bool AllAsleep(const TaskTable& tasks);

// Whether nothing happened between the two readings: the same threads, not
// one switch more, not a nanosecond more of CPU time.
bool NothingHappened(const TaskTable& before, const TaskTable& after);
