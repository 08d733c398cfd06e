// SPDX-License-Identifier: MIT
// Starts each child as a job of its own and waits for it.
#pragma once

#include <sys/types.h>

#include "platform/host.hpp"

namespace kx::platform {

class PosixTerminalControl;

// How long a job is given, after the end signal (or the hang-up) and
// SIGCONT, to end on its own before its group is killed: time for a
// utility to save its work, and for a shell to hang up its own jobs, as at
// a logout.
inline constexpr int kJobGraceMs = 2000;

class PosixLauncher : public Launcher {
 public:
  // `session` (may be null): the terminal's part of the session children
  // run in.
  void SetTerminalControl(PosixTerminalControl* control) { control_ = control; }

  LaunchResult Run(const LaunchRequest& request) override;
  void WriteAsChild(std::string_view text) override;
  int PendingEndSignal() const override;
  std::unique_ptr<InheritedFiles> MakeInheritedFiles(std::string_view tmpdir) override;

 private:
  int WaitForJob(pid_t leader, bool interactive_shell);
  void EndJob(pid_t leader, int signal_number, bool interactive_shell);
  void HangUpShellsJobs(pid_t shell);

  PosixTerminalControl* control_ = nullptr;
};

}  // namespace kx::platform
