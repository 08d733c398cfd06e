// SPDX-License-Identifier: MIT
// TERM's terminfo entry, read through libtinfo: the capability look-up
// only, none of curses' screen handling.
#pragma once

#include <optional>

#include "platform/terminal_capabilities.hpp"

namespace kx::platform {

// The capabilities `term`'s entry lists; nothing when it has no entry.
// `fd` is the terminal the entry is for.
std::optional<TerminalCapabilities> ReadTerminfo(const char* term, int fd);

}  // namespace kx::platform
