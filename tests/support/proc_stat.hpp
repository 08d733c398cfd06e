// SPDX-License-Identifier: MIT
// Fields of /proc/PID/stat, read after the command name (which may hold
// blanks and parentheses), for the tests and the benchmarks.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace kx::test {

// Field `n` (3 or more, as proc(5) counts: 3 the state, 5 the process
// group, 8 the terminal's foreground group, 14 and 15 the CPU times); ""
// once the process is gone.
inline std::string ProcStatField(pid_t pid, int n) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return "";
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= n && fields >> field; ++i) {
    if (i == n) return field;
  }
  return "";
}

// The state letter (R, S, T, Z, ...), or '?' once the process is gone.
inline char ProcState(pid_t pid) {
  const std::string state = ProcStatField(pid, 3);
  return state.empty() ? '?' : state[0];
}

}  // namespace kx::test
