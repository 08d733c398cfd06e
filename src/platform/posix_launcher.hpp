// Starts children with posix_spawn and waits for them.
#pragma once

#include <sys/types.h>

#include "platform/host.hpp"

namespace kx::platform {

class PosixTerminal;

class PosixLauncher : public Launcher {
 public:
  // `terminal` (may be null): the terminal children use, for job control.
  void SetTerminal(PosixTerminal* terminal) { terminal_ = terminal; }

  LaunchResult Run(const LaunchRequest& request) override;
  void WriteAsChild(std::string_view text) override;
  int PendingEndSignal() const override;

 private:
  int WaitForChild(pid_t pid);
  void StopWithChild(pid_t pid);

  PosixTerminal* terminal_ = nullptr;
};

}  // namespace kx::platform
