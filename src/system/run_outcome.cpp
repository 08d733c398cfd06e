// SPDX-License-Identifier: MIT
#include "system/run_outcome.hpp"

#include <utility>

namespace kx::system {

std::optional<FailedProgram> FailedProgramOf(std::string name, const platform::LaunchResult& result) {
  if (!result.Failed()) return std::nullopt;
  return FailedProgram{std::move(name), result.exit_status, result.signal_number};
}

}  // namespace kx::system
