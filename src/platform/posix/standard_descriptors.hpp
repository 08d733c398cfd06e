// SPDX-License-Identifier: MIT
#pragma once

namespace kx::platform {

// Opens each closed descriptor of 0, 1 and 2 on /dev/null, so that nothing
// the program opens later lands there: a closed standard input reads as
// ended, a closed standard output as redirected. Call it first.
void OpenClosedStandardDescriptors();

}  // namespace kx::platform
