// SPDX-License-Identifier: MIT
// The start-up file a POSIX shell (dash) takes from ENV: the value after
// parameter expansion, as the shell expands it ($NAME and ${NAME}; no "~").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx::system {

// `value` with each $NAME and ${NAME} replaced by the variable's value in
// `environment` (its last entry, as the shell takes it; PWD is `directory`,
// which the shell sets), or by nothing when unset. Anything else stays as
// written.
std::string ExpandParameters(std::string_view value, const std::vector<std::string>& environment,
                             std::string_view directory);

}  // namespace kx::system
