// SPDX-License-Identifier: MIT
// The processes of one terminal session or one process group, found by
// that number in /proc and never by a command's name across the machine:
// two copies of the suite, or anyone else's programs, run the same commands
// at the same time.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/proc_stat.hpp"

namespace kx::test {

// The stat fields a process is found by.
inline constexpr int kGroupField = 5;
inline constexpr int kSessionField = 6;

struct ProcessEntry {
  pid_t pid = -1;
  char state = '?';          // R, S, T, Z, ...
  std::string command_line;  // each argument followed by a blank
};

// Every process, zombies too, whose stat field `field` (kGroupField,
// kSessionField) is `number`. A session's or a group's number is not given
// to a new process while any process still has it, so this finds only
// that session's or group's processes, even after their leader has ended.
inline std::vector<ProcessEntry> ProcessesWhose(int field, pid_t number) {
  std::vector<ProcessEntry> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  const std::string wanted = std::to_string(number);
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadProcFile("/proc/" + name + "/stat");
    if (StatLineField(stat, field) != wanted) continue;
    ProcessEntry process;
    process.pid = static_cast<pid_t>(std::stol(name));
    const std::string state = StatLineField(stat, 3);
    process.state = state.empty() ? '?' : state[0];
    process.command_line = ReadProcFile("/proc/" + name + "/cmdline");
    for (char& ch : process.command_line) {
      if (ch == '\0') ch = ' ';
    }
    found.push_back(process);
  }
  ::closedir(proc);
  return found;
}

// Whether every process of group `group` is stopped (or has ended).
inline bool GroupStopped(pid_t group) {
  for (const ProcessEntry& process : ProcessesWhose(kGroupField, group)) {
    if (process.state != 'T' && process.state != 't' && process.state != 'Z' && process.state != 'X') return false;
  }
  return true;
}

// Sends the signal to `pid` only while it is still in session `session`:
// a pid found by a scan may have ended and been given to another process
// since. A process descriptor holds it while it is checked.
inline bool SignalInSession(pid_t pid, pid_t session, int signal_number) {
  if (pid <= 0 || session <= 0) return false;
  const std::string wanted = std::to_string(session);
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    const bool sent = ProcStatField(pid, kSessionField) == wanted &&
                      ::syscall(SYS_pidfd_send_signal, fd, signal_number, nullptr, 0) == 0;
    ::close(fd);
    return sent;
  }
  if (errno != ENOSYS) return false;  // gone already
#endif
  return ProcStatField(pid, kSessionField) == wanted && ::kill(pid, signal_number) == 0;
}

// Kills what is left of a session: what a program under test (or a test
// that failed half-way) left running.
inline void KillSession(pid_t session) {
  if (session <= 0) return;
  for (int pass = 0; pass < 3; ++pass) {
    bool any = false;
    for (const ProcessEntry& process : ProcessesWhose(kSessionField, session)) {
      if (process.state == 'Z' || process.state == 'X') continue;
      any = SignalInSession(process.pid, session, SIGKILL) || any;
    }
    if (!any) return;
  }
}

}  // namespace kx::test
