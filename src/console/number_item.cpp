// SPDX-License-Identifier: MIT
#include "console/number_item.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <algorithm>

namespace kx::console {

namespace {

using Status = NumberItem::Status;

constexpr int kSignificantDigits = 18;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Cursor {
  std::string_view text;
  std::size_t at = 0;
  bool AtEnd() const { return at >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[at]; }
  void SkipSpaces() {
    while (!AtEnd() && text[at] == ' ') ++at;
  }
};

// Only spaces may follow the number and its suffix.
bool OnlySpacesLeft(Cursor c) {
  c.SkipSpaces();
  return c.AtEnd();
}

NumberItem Result(Status status, float value = 0.0f) { return NumberItem{status, value}; }

// A number as read up to its suffix.
struct ScannedNumber {
  float value = 0.0f;           // the single it gives without a suffix
  double exact = 0.0;           // before rounding, for the suffixes' range tests
  bool whole = false;           // written without point or exponent
  bool integer_form = false;    // written as &H, &O or & digits
  std::uint32_t magnitude = 0;  // of the integer form's digits
  bool negative = false;
};

// The suffix after a number: "!" and "#" always; "%" and "&" only for a
// whole number written without point or exponent that fits.
NumberItem FinishWithSuffix(Cursor c, const ScannedNumber& n) {
  float value = n.value;
  const char suffix = c.Peek();
  if (suffix == '!' || suffix == '#' || suffix == '%' || suffix == '&') {
    ++c.at;
    if (suffix == '%' && !(n.whole && n.exact >= -32768.0 && n.exact <= 32767.0)) return Result(Status::TypeMismatch);
    if (suffix == '&') {
      if (n.integer_form && n.magnitude <= 0xFFFF) {
        value = static_cast<float>(n.negative ? -static_cast<double>(n.magnitude) : static_cast<double>(n.magnitude));
      } else if (!(n.whole && n.exact >= -2147483648.0 && n.exact <= 2147483647.0)) {
        return Result(Status::TypeMismatch);
      }
    }
  }
  if (!OnlySpacesLeft(c)) return Result(Status::Invalid);
  return Result(Status::Ok, value);
}

NumberItem ParseIntegerForm(Cursor c) {
  ++c.at;  // '&'
  int base = 8;
  if (Upper(c.Peek()) == 'H') {
    base = 16;
    ++c.at;
  } else if (Upper(c.Peek()) == 'O') {
    ++c.at;
  }
  bool negative = false;
  if (c.Peek() == '-' || c.Peek() == '+') {
    negative = c.Peek() == '-';
    ++c.at;
  }
  std::uint64_t magnitude = 0;
  bool too_big = false;
  for (;; ++c.at) {
    const char d = Upper(c.Peek());
    int digit = -1;
    if (IsDigit(d)) digit = d - '0';
    if (base == 16 && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
    if (digit < 0 || digit >= base) break;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (magnitude > 0xFFFFFFFFu) too_big = true;
    if (too_big) magnitude = 0x100000000u;  // keep it bounded
  }
  if (too_big) return Result(Status::Overflow);
  const auto m = static_cast<std::uint32_t>(magnitude);
  // At most 16 bits: a signed 16-bit number; up to 32 bits: a signed 32-bit one.
  const std::int64_t as_signed = m <= 0xFFFF ? static_cast<std::int16_t>(m) : static_cast<std::int32_t>(m);
  const double exact = static_cast<double>(negative ? -as_signed : as_signed);
  return FinishWithSuffix(c, ScannedNumber{.value = static_cast<float>(exact),
                                           .exact = exact,
                                           .whole = true,
                                           .integer_form = true,
                                           .magnitude = m,
                                           .negative = negative});
}

NumberItem ParseDecimalForm(Cursor c) {
  bool negative = false;
  std::string digits;  // the first 18 significant digits
  long exponent_adjust = 0;
  bool seen_point = false;
  bool whole = true;  // written without point or exponent

  c.SkipSpaces();
  if (c.Peek() == '+' || c.Peek() == '-') {
    negative = c.Peek() == '-';
    ++c.at;
  }
  for (;; ++c.at) {
    c.SkipSpaces();
    const char ch = c.Peek();
    if (IsDigit(ch)) {
      if (digits.empty() && ch == '0') {
        if (seen_point) --exponent_adjust;  // a leading zero after the point only sets the magnitude
      } else if (static_cast<int>(digits.size()) < kSignificantDigits) {
        digits += ch;
        if (seen_point) --exponent_adjust;
      } else if (!seen_point) {
        ++exponent_adjust;  // later digits only set the magnitude
      }
    } else if (ch == '.' && !seen_point) {
      seen_point = true;
      whole = false;
    } else {
      break;
    }
  }
  long exponent = 0;
  if (Upper(c.Peek()) == 'E' || Upper(c.Peek()) == 'D') {
    whole = false;
    ++c.at;
    c.SkipSpaces();
    bool exponent_negative = false;
    if (c.Peek() == '+' || c.Peek() == '-') {
      exponent_negative = c.Peek() == '-';
      ++c.at;
    }
    for (;; ++c.at) {
      c.SkipSpaces();
      if (!IsDigit(c.Peek())) break;
      exponent = std::min(exponent * 10 + (c.Peek() - '0'), 1000000L);
    }
    if (exponent_negative) exponent = -exponent;
  }
  c.SkipSpaces();

  double value = 0.0;
  if (!digits.empty()) {
    const long total = std::clamp(exponent + exponent_adjust, -100000L, 100000L);
    const std::string text = digits + "e" + std::to_string(total);
    errno = 0;
    value = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) return Result(Status::Overflow);
  }
  if (negative) value = -value;
  // Doubles from here on round to infinity as singles (FLT_MAX plus half its
  // last unit); converting them would be undefined, so test first.
  static const double kSingleLimit = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
  if (std::fabs(value) >= kSingleLimit) return Result(Status::Overflow);
  const auto single = static_cast<float>(value);
  return FinishWithSuffix(c, ScannedNumber{.value = single, .exact = value, .whole = whole, .negative = negative});
}

}  // namespace

NumberItem ParseNumberItem(std::string_view answer) {
  Cursor c{answer, 0};
  c.SkipSpaces();
  if (c.Peek() == '&') return ParseIntegerForm(c);
  return ParseDecimalForm(c);
}

}  // namespace kx::console
