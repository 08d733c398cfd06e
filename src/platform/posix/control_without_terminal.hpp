// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "platform/posix/signals.hpp"
#include "platform/terminal_session.hpp"

namespace kx::platform {

// A run without a terminal: what a signal does follows the mode, and an
// end by a signal dies by it.
class PosixControlWithoutTerminal : public TerminalControl {
 public:
  void EnterMode(TerminalMode mode) override { SetSignalMode(mode); }
  bool BeforeStep(TerminalStep) override { return true; }
  std::optional<TerminalEvent> Do(TerminalStep) override { return std::nullopt; }
  void DieBy(int signal_number) override { DieBySignal(signal_number); }
};

}  // namespace kx::platform
