// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace kx::platform {

enum class WriteOutcome { Written, GaveUp, Failed };
// The one write loop for every descriptor: the terminal (non-blocking),
// standard output and files (as opened). A write that cannot go on waits in
// poll() beside the wake-up pipe; a pending SIGTERM or SIGHUP gives the rest
// up rather than wait for a terminal that takes nothing.
WriteOutcome WriteAll(int fd, std::string_view bytes);

}  // namespace kx::platform
