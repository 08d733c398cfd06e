// SPDX-License-Identifier: MIT
// TERM's terminfo entry, read through libtinfo: the capability look-up
// only, none of curses' screen handling.
#pragma once

#include <optional>

#include "platform/terminal_capabilities.hpp"

namespace kx::platform {

// The capabilities `term`'s entry lists; nothing when it has no entry.
// Only the entry is read: the terminal itself is not asked anything.
std::optional<TerminalCapabilities> ReadTerminfo(const char* term);

}  // namespace kx::platform
