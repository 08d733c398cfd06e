// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace kx::platform {

// A whole small file (a start-up script's report, /proc's lines) with plain
// reads; "" where it cannot be opened.
std::string ReadWholeFile(const char* path);

}  // namespace kx::platform
