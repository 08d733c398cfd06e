// SPDX-License-Identifier: MIT
#include "platform/process_table.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix_signals.hpp"

namespace kx::platform {

namespace {

// The fields of /proc/PID/stat after the command name: state, parent, group.
struct StatFields {
  char state = '?';
  pid_t parent = -1;
  pid_t group = -1;
};

// Plain reads: a file stream would set up the C++ locales for one line.
std::optional<StatFields> ReadStat(const std::string& pid) {
  const std::string text = ReadWholeFile(("/proc/" + pid + "/stat").c_str());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
  StatFields fields;
  fields.state = text[close + 2];
  char* end = nullptr;
  fields.parent = static_cast<pid_t>(std::strtol(text.c_str() + close + 3, &end, 10));
  fields.group = static_cast<pid_t>(std::strtol(end, nullptr, 10));
  return fields;
}

}  // namespace

pid_t ParentOf(pid_t pid) {
  if (pid == ::getpid()) return ::getppid();
  const std::optional<StatFields> fields = ReadStat(std::to_string(pid));
  return fields ? fields->parent : -1;
}

std::optional<bool> GroupHasOthers(pid_t group, pid_t leader) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::to_string(leader) == name) continue;
    const std::optional<StatFields> fields = ReadStat(name);
    if (fields && fields->group == group && fields->state != 'Z') {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace kx::platform
