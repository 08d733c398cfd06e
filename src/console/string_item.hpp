// SPDX-License-Identifier: MIT
// The one string a line prompt takes from a finished answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::console {

// The item, or nullopt when the answer is not one item (asked again).
std::optional<std::string> ParseStringItem(std::string_view answer);

}  // namespace kx::console
