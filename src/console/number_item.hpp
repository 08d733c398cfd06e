// SPDX-License-Identifier: MIT
// The one number a number prompt takes from a finished answer.
#pragma once

#include <string_view>

namespace kx::console {

struct NumberItem {
  enum class Status { Ok, Invalid, Overflow, TypeMismatch };
  Status status = Status::Ok;
  float value = 0.0f;
};

NumberItem ParseNumberItem(std::string_view answer);

}  // namespace kx::console
