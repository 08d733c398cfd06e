// SPDX-License-Identifier: MIT
// Bytes into the key decoder, whole and split at points the input chooses:
// the keystrokes must be the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  kx::platform::KeyDecoder whole;
  kx::platform::KeyDecoder split;
  std::vector<kx::platform::Keystroke> a;
  std::vector<kx::platform::Keystroke> b;
  whole.Feed(bytes, a);
  whole.TimeOut(a);
  for (std::size_t i = 0; i < bytes.size(); i += step) split.Feed(bytes.substr(i, step), b);
  split.TimeOut(b);
  if (a != b) std::abort();
  if (whole.HasPartial() || split.HasPartial()) std::abort();
  return 0;
}
