// SPDX-License-Identifier: MIT
#pragma once

#include "platform/host.hpp"
#include "platform/terminal_capabilities.hpp"

namespace kx::platform {

// What the terminal understands: TERM's terminfo entry; without one, an
// xterm-like terminal's, said in one line.
TerminalCapabilities ScreenCapabilities(StandardOutput& standard_error);

}  // namespace kx::platform
