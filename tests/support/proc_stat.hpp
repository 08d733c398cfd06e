// SPDX-License-Identifier: MIT
// Fields of /proc/PID/stat, read after the command name (which may hold
// blanks and parentheses), for the tests and the benchmarks.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace kx::test {

// A small /proc file read whole with plain reads: "" once the process is
// gone. A process can end between the open and the read (which then fails
// with ESRCH), and a file stream would throw there.
inline std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Field `n` (3 or more, as proc(5) counts: 3 the state, 5 the process
// group, 6 the session, 8 the terminal's foreground group, 14 and 15 the
// CPU times) of a stat line; "" when it has none.
inline std::string StatLineField(const std::string& stat, int n) {
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return "";
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= n && fields >> field; ++i) {
    if (i == n) return field;
  }
  return "";
}

// Field `n` of the process's stat line; "" once the process is gone.
inline std::string ProcStatField(pid_t pid, int n) {
  return StatLineField(ReadProcFile("/proc/" + std::to_string(pid) + "/stat"), n);
}

// The state letter (R, S, T, Z, ...), or '?' once the process is gone.
inline char ProcState(pid_t pid) {
  const std::string state = ProcStatField(pid, 3);
  return state.empty() ? '?' : state[0];
}

}  // namespace kx::test
