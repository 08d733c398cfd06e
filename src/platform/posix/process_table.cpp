// SPDX-License-Identifier: MIT
#include "platform/posix/process_table.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix/whole_file.hpp"

namespace kx::platform {

namespace {

// The fields of /proc/PID/stat after the command name that are read here.
struct StatFields {
  char state = '?';                // 3
  pid_t parent = -1;               // 4
  pid_t group = -1;                // 5
  pid_t session = -1;              // 6
  unsigned long long started = 0;  // 22, clock ticks after the boot
};

// Plain reads: a file stream would set up the C++ locales for one line.
std::optional<StatFields> ReadStat(const std::string& pid) {
  const std::string text = ReadWholeFile(("/proc/" + pid + "/stat").c_str());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
  StatFields fields;
  fields.state = text[close + 2];
  const char* at = text.c_str() + close + 3;
  auto next = [&at] {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(at, &end, 10);
    at = end;
    return value;
  };
  fields.parent = static_cast<pid_t>(next());
  fields.group = static_cast<pid_t>(next());
  fields.session = static_cast<pid_t>(next());
  for (int field = 7; field < 22; ++field) next();
  fields.started = next();
  return fields;
}

// Calls `look` with the pid and fields of each live process that `among`
// lets through, until it returns true; false where there is no /proc.
// `among` is a system call on the pid (its session, its group): far cheaper
// than the fields, which the kernel makes up afresh for each read, so a
// look that wants a few processes of a busy system reads only theirs.
template <typename Among, typename Look>
bool EachProcess(Among among, Look look) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (!among(pid)) continue;
    const std::optional<StatFields> fields = ReadStat(name);
    if (fields && fields->state != 'Z' && fields->state != 'X' && look(pid, *fields)) break;
  }
  ::closedir(proc);
  return true;
}

auto InGroup(pid_t group) {
  return [group](pid_t pid) { return ::getpgid(pid) == group; };
}
auto InOwnSession() {
  return [session = ::getsid(0)](pid_t pid) { return ::getsid(pid) == session; };
}

// A signal mask field of /proc/PID/status ("SigPnd:\t0000000000000100"), 0
// where it is missing.
unsigned long long MaskField(std::string_view status, std::string_view name) {
  const std::string field = "\n" + std::string(name) + ":";
  const std::size_t at = status.find(field);
  if (at == std::string_view::npos) return 0;
  return std::strtoull(std::string(status.substr(at + field.size(), 32)).c_str(), nullptr, 16);
}

// Calls `look` with the number of each thread of `pid`.
template <typename Look>
void EachThread(pid_t pid, Look look) {
  DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (tasks == nullptr) return;
  while (const dirent* entry = ::readdir(tasks)) {
    const std::string name = entry->d_name;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
      look(static_cast<pid_t>(std::stol(name)));
    }
  }
  ::closedir(tasks);
}

}  // namespace

pid_t ParentOf(pid_t pid) {
  if (pid == ::getpid()) return ::getppid();
  const std::optional<StatFields> fields = ReadStat(std::to_string(pid));
  return fields ? fields->parent : -1;
}

std::optional<bool> GroupHasOthers(pid_t group, pid_t leader) {
  bool found = false;
  const bool read = EachProcess(InGroup(group), [&](pid_t pid, const StatFields& fields) {
    found = pid != leader && fields.group == group;
    return found;
  });
  if (!read) return std::nullopt;
  return found;
}

std::vector<pid_t> GroupsStartedSince(pid_t since) {
  const std::optional<StatFields> first = ReadStat(std::to_string(since));
  std::vector<pid_t> groups;
  if (!first) return groups;
  const pid_t session = ::getsid(0);
  const pid_t own = ::getpgrp();
  EachProcess(InOwnSession(), [&](pid_t, const StatFields& fields) {
    if (fields.session == session && fields.group != own && fields.started >= first->started &&
        std::find(groups.begin(), groups.end(), fields.group) == groups.end()) {
      groups.push_back(fields.group);
    }
    return false;
  });
  return groups;
}

bool SignalAwaitsTaking(std::string_view status, int sig) {
  const unsigned long long bit = 1ULL << (sig - 1);
  const unsigned long long pending = MaskField(status, "SigPnd") | MaskField(status, "ShdPnd");
  return (pending & bit) != 0 && (MaskField(status, "SigBlk") & bit) == 0;
}

bool GroupHasSignalPending(pid_t group, int sig) {
  bool pending = false;
  EachProcess(InGroup(group), [&](pid_t pid, const StatFields& fields) {
    pending = fields.group == group && ProcessHasSignalPending(pid, sig);
    return pending;
  });
  return pending;
}

std::optional<unsigned long long> StartTimeOf(pid_t pid) {
  const std::optional<StatFields> fields = ReadStat(std::to_string(pid));
  if (!fields) return std::nullopt;
  return fields->started;
}

std::optional<pid_t> LastPidGiven() {
  // "0.50 0.41 0.33 2/357 12345": the last field.
  const std::string load = ReadWholeFile("/proc/loadavg");
  const std::size_t space = load.find_last_of(' ');
  if (space == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const long last = std::strtol(load.c_str() + space + 1, &end, 10);
  if (end == load.c_str() + space + 1 || last <= 0) return std::nullopt;
  return static_cast<pid_t>(last);
}

unsigned long long BootTicksNow() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const auto ticks_per_second = static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK));
  return static_cast<unsigned long long>(now.tv_sec) * ticks_per_second +
         static_cast<unsigned long long>(now.tv_nsec) * ticks_per_second / 1000000000ULL;
}

std::vector<pid_t> OrphanedLeftoversSince(unsigned long long leader_started, const std::vector<pid_t>& outside,
                                          const std::vector<TickWindow>& windows) {
  std::vector<pid_t> leftovers;
  const pid_t session = ::getsid(0);
  const pid_t own = ::getpgrp();
  struct Member {
    pid_t pid;
    StatFields fields;
  };
  std::vector<Member> members;
  EachProcess(InOwnSession(), [&](pid_t pid, const StatFields& fields) {
    if (fields.session == session) members.push_back({pid, fields});
    return false;
  });
  const auto group_of = [&members](pid_t pid) {
    const auto found = std::find_if(members.begin(), members.end(), [pid](const Member& m) { return m.pid == pid; });
    return found == members.end() ? pid_t{-1} : found->fields.group;
  };
  std::vector<pid_t> kept_out = outside;
  kept_out.push_back(own);
  for (const Member& m : members) {
    const pid_t parent_group = group_of(m.fields.parent);
    const bool held = parent_group > 0 && parent_group != m.fields.group;  // the group is not orphaned
    // A tick either side: the start times are counted in whole ticks.
    const bool operators = std::any_of(windows.begin(), windows.end(), [&m](const TickWindow& w) {
      return m.fields.started + 1 >= w.from && m.fields.started <= w.until + 1;
    });
    if (m.fields.started < leader_started || held || operators) kept_out.push_back(m.fields.group);
  }
  for (const Member& m : members) {
    if (std::find(kept_out.begin(), kept_out.end(), m.fields.group) == kept_out.end()) leftovers.push_back(m.pid);
  }
  return leftovers;
}

bool HoldsTerminalOpen(pid_t pid, dev_t terminal) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* open_files = ::opendir(fds.c_str());
  if (open_files == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = ::readdir(open_files)) {
    struct stat file {};
    if (entry->d_name[0] == '.' || ::stat((fds + "/" + entry->d_name).c_str(), &file) != 0) continue;
    if (S_ISCHR(file.st_mode) && (file.st_rdev == terminal || file.st_rdev == makedev(5, 0))) {  // or /dev/tty
      holds = true;
      break;
    }
  }
  ::closedir(open_files);
  return holds;
}

dev_t TerminalDeviceOf(int fd) {
  unsigned int device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) == 0) return static_cast<dev_t>(device);
  struct stat file {};
  return ::fstat(fd, &file) == 0 ? file.st_rdev : 0;
}

bool SignalThreadsThatMayRead(pid_t pid, int sig, dev_t terminal) {
  bool signalled = false;
  std::optional<bool> holds;  // looked at once, and only for a thread that runs
  EachThread(pid, [&](pid_t thread) {
    const std::string waits =
        ReadWholeFile(("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/wchan").c_str());
    bool may_read = waits == "wait_woken" || waits == "n_tty_read";
    if (waits == "0") {  // running, or woken and not yet run
      if (!holds) holds = HoldsTerminalOpen(pid, terminal);
      may_read = *holds;
    }
    if (may_read && ::tgkill(pid, thread, sig) == 0) signalled = true;
  });
  return signalled;
}

bool ProcessHasSignalPending(pid_t pid, int sig) {
  bool pending = false;
  EachThread(pid, [&](pid_t thread) {
    const std::string status =
        ReadWholeFile(("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/status").c_str());
    const std::size_t state = status.find("\nState:\t");
    const bool stopped = state != std::string::npos && (status[state + 8] == 'T' || status[state + 8] == 't');
    pending = pending || (!stopped && SignalAwaitsTaking(status, sig));
  });
  return pending;
}

}  // namespace kx::platform
