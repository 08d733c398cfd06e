// SPDX-License-Identifier: MIT
#include "platform/posix/process_table.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

}  // namespace

pid_t ParentOf(pid_t pid) {
  if (pid == ::getpid()) return ::getppid();
  const std::optional<StatFields> fields = ReadStat(std::to_string(pid));
  return fields ? fields->parent : -1;
}

namespace {

// Calls `look` with each live process's pid and fields until it returns
// true; false where there is no /proc. Processes numbered below `lowest`
// are passed over unread.
template <typename Look>
bool EachProcess(Look look, pid_t lowest = 0) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (pid < lowest) continue;
    const std::optional<StatFields> fields = ReadStat(name);
    if (fields && fields->state != 'Z' && fields->state != 'X' && look(pid, *fields)) break;
  }
  ::closedir(proc);
  return true;
}

}  // namespace

std::optional<bool> GroupHasOthers(pid_t group, pid_t leader) {
  bool found = false;
  const bool read = EachProcess([&](pid_t pid, const StatFields& fields) {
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
  EachProcess([&](pid_t, const StatFields& fields) {
    if (fields.session == session && fields.group != own && fields.started >= first->started &&
        std::find(groups.begin(), groups.end(), fields.group) == groups.end()) {
      groups.push_back(fields.group);
    }
    return false;
  });
  return groups;
}

namespace {

// Whether /proc/PID/status shows `sig` pending for the process or for its
// whole thread group (where a signal to a process group is queued).
bool SignalPending(pid_t pid, int sig) {
  const std::string text = ReadWholeFile(("/proc/" + std::to_string(pid) + "/status").c_str());
  const unsigned long long bit = 1ULL << (sig - 1);
  for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
    const std::size_t at = text.find(field);
    if (at != std::string::npos && (std::strtoull(text.c_str() + at + 8, nullptr, 16) & bit) != 0) return true;
  }
  return false;
}

}  // namespace

bool GroupHasSignalPending(pid_t group, int sig) {
  // What a job leaves behind was started after its leader, whose number is
  // the group's, so only the processes numbered from there are read: the
  // look costs little on a busy machine. (Where the numbers wrapped round
  // meanwhile, a leftover numbered below is missed.)
  bool pending = false;
  EachProcess(
      [&](pid_t pid, const StatFields& fields) {
        // A stopped process takes no signal until it is continued.
        const bool stopped = fields.state == 'T' || fields.state == 't';
        pending = fields.group == group && !stopped && SignalPending(pid, sig);
        return pending;
      },
      group);
  return pending;
}

}  // namespace kx::platform
