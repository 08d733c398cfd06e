// SPDX-License-Identifier: MIT
#include "support/processes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace kx::test {

namespace {

bool Ended(char state) { return state == '?' || state == 'Z' || state == 'X'; }

}  // namespace

// Plain reads: a process can end between the open and the read (which then
// fails with ESRCH), and a file stream would throw there.
std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

std::string StatLineField(const std::string& stat, int n) {
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return "";
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = kStateField; i <= n && fields >> field; ++i) {
    if (i == n) return field;
  }
  return "";
}

std::string ProcStatField(pid_t pid, int n) {
  return StatLineField(ReadProcFile("/proc/" + std::to_string(pid) + "/stat"), n);
}

long ProcStatNumber(pid_t pid, int n) {
  const std::string field = ProcStatField(pid, n);
  return field.empty() ? -1 : std::stol(field);
}

char StateOf(pid_t pid) {
  const std::string state = ProcStatField(pid, kStateField);
  return state.empty() ? '?' : state[0];
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string list = ReadProcFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = list.find(' ', at);
    const std::string one = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!one.empty()) children.push_back(static_cast<pid_t>(std::stoi(one)));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return children;
}

std::vector<ProcessEntry> ProcessesWhose(int field, pid_t number) {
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
    const std::string state = StatLineField(stat, kStateField);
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

std::vector<pid_t> ProcessesWhere(pid_t session, const std::function<bool(const std::string&)>& matches) {
  std::vector<pid_t> found;
  for (const ProcessEntry& process : ProcessesWhose(kSessionField, session)) {
    if (!Ended(process.state) && matches(process.command_line)) found.push_back(process.pid);
  }
  return found;
}

bool LivesInSession(pid_t pid, pid_t session) {
  if (pid <= 0) return false;
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::string state = StatLineField(stat, kStateField);
  return !state.empty() && !Ended(state[0]) && StatLineField(stat, kSessionField) == std::to_string(session);
}

bool GroupStopped(pid_t group) {
  for (const ProcessEntry& process : ProcessesWhose(kGroupField, group)) {
    if (process.state != 'T' && process.state != 't' && !Ended(process.state)) return false;
  }
  return true;
}

// A process descriptor holds the process while its session is checked.
bool SignalInSession(pid_t pid, pid_t session, int signal_number) {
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

void KillSession(pid_t session) {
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
