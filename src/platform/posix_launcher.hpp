// Starts children with posix_spawn and waits for them.
#pragma once

#include "platform/host.hpp"

namespace kx::platform {

class PosixLauncher : public Launcher {
 public:
  LaunchResult Run(const LaunchRequest& request) override;
  void WriteAsChild(std::string_view text) override;
};

}  // namespace kx::platform
