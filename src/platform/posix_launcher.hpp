// SPDX-License-Identifier: MIT
// Starts children with posix_spawn and waits for them.
#pragma once

#include <sys/types.h>

#include "platform/host.hpp"

namespace kx::platform {

class PosixSession;

class PosixLauncher : public Launcher {
 public:
  // `session` (may be null): the terminal session children run in.
  void SetSession(PosixSession* session) { session_ = session; }

  LaunchResult Run(const LaunchRequest& request) override;
  void WriteAsChild(std::string_view text) override;
  int PendingEndSignal() const override;
  std::unique_ptr<InheritedFiles> MakeInheritedFiles(std::string_view tmpdir) override;

 private:
  int WaitForChild(pid_t pid);

  PosixSession* session_ = nullptr;
};

}  // namespace kx::platform
