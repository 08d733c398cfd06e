// SPDX-License-Identifier: MIT
// A look at processes for the end-to-end tests: children, states, a wait for one to run.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/e2e_common.hpp"
#include "support/proc_stat.hpp"

namespace kx::e2e {

// The children of `pid`.
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string list =
      test::ReadProcFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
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

// The state letter of a process (R, S, T, Z, ...), or '?' once it is gone.
inline char StateOf(pid_t pid) { return test::ProcState(pid); }

// Waits, reading the terminal, until a process of the terminal's session
// runs `text`: those that do.
inline std::vector<pid_t> WaitForProcess(PtySession& pty, const std::string& text, int timeout_ms = 10000) {
  std::vector<pid_t> found;
  pty.WaitUntil([&] { return !(found = ProcessesRunning(pty, text)).empty(); }, timeout_ms);
  return found;
}

// Waits, reading the terminal, until the process's state letter is `state`.
inline bool WaitForState(PtySession& pty, pid_t pid, char state, int timeout_ms = 10000) {
  return pty.WaitUntil([&] { return StateOf(pid) == state; }, timeout_ms);
}

}  // namespace kx::e2e
