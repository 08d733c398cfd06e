// SPDX-License-Identifier: MIT
// Any answer gives a value or a redo; a plain decimal answer agrees with
// strtod rounded to single.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/number_item.hpp"

namespace {

// Sign, digits, an optional point, an optional exponent, nothing else, and
// at most 18 significant digits (past them the item only keeps the magnitude).
bool IsPlainDecimal(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  int significant = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (significant > 0 || c != '0') ++significant;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || significant > 18) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int exponent_digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++exponent_digits;
    if (exponent_digits == 0 || exponent_digits > 4) return false;
  }
  return i == s.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const kx::console::NumberItem item = kx::console::ParseNumberItem(answer);
  if (item.status == kx::console::NumberItem::Status::Ok && std::isinf(item.value)) std::abort();
  if (IsPlainDecimal(answer)) {
    const double reference = std::strtod(answer.c_str(), nullptr);
    const bool overflow = std::isinf(reference) || std::fabs(reference) >= std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
    if (overflow) {
      if (item.status != kx::console::NumberItem::Status::Overflow) std::abort();
    } else if (item.status != kx::console::NumberItem::Status::Ok || item.value != static_cast<float>(reference)) {
      std::abort();
    }
  }
  return 0;
}
