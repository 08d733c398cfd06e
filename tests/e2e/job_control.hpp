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
  const std::string list = ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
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

// The processes running `text` in the session of the pseudo-terminal `pty`
// started (its first process leads it; orphans keep it): this test's own,
// never another test's or another user's that runs the same command.
inline std::vector<pid_t> ProcessesRunningIn(const PtySession& pty, const std::string& text) {
  const std::string session = std::to_string(pty.pid());
  std::vector<pid_t> found;
  for (const pid_t pid : ProcessesRunning(text)) {
    if (test::ProcStatField(pid, 6) == session) found.push_back(pid);
  }
  return found;
}

// Waits, reading the terminal, until a process of the session runs `text`:
// those that do.
inline std::vector<pid_t> WaitForProcess(PtySession& pty, const std::string& text) {
  std::vector<pid_t> found;
  pty.WaitUntil([&] { return !(found = ProcessesRunningIn(pty, text)).empty(); }, 5000);
  return found;
}

}  // namespace kx::e2e
