// SPDX-License-Identifier: MIT
// Any answer gives an item or a redo, and an item is never longer than the answer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/string_item.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const auto item = kx::console::ParseStringItem(answer);
  if (item && item->size() > answer.size()) std::abort();
  if (item && answer.find(',') == std::string::npos && answer.find('"') == std::string::npos &&
      answer.find(*item) == std::string::npos) {
    std::abort();
  }
  return 0;
}
