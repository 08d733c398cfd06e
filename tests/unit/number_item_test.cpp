// SPDX-License-Identifier: MIT
#include "console/number_item.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kx::console {
namespace {

using S = NumberItem::Status;

// The value counts just for rows with status Ok. In the refused rows its 0 is filler that the loop
// does not compare.
struct Case {
  const char* answer;
  S status;
  float value;
};

TEST(NumberItem, Answers) {
  // Blanks inside a decimal answer are dropped ("1 0" is 10), but after hex digits they are
  // refused. Without a suffix, up to 16 bits of hex are read as signed, so &HFFFF is -1; the &
  // suffix makes it 65535, and &H10000 is 65536 by its size alone. With % or &, a fraction or a
  // value out of the integer range is a TypeMismatch, not an Overflow.
  const Case cases[] = {
      {"", S::Ok, 0},
      {"   ", S::Ok, 0},
      {"5", S::Ok, 5},
      {"  5  ", S::Ok, 5},
      {"1 0", S::Ok, 10},
      {"&HA", S::Ok, 10},
      {"&ha", S::Ok, 10},
      {"1E1", S::Ok, 10},
      {"1e1", S::Ok, 10},
      {"1 E 2", S::Ok, 100},
      {"5!", S::Ok, 5},
      {"5#", S::Ok, 5},
      {"5 !", S::Ok, 5},
      {"-1", S::Ok, -1},
      {"+2.5", S::Ok, 2.5f},
      {"- 3", S::Ok, -3},
      {"2.5", S::Ok, 2.5f},
      {".5", S::Ok, 0.5f},
      {"1.", S::Ok, 1},
      {"1E", S::Ok, 1},
      {"1E+", S::Ok, 1},
      {"-", S::Ok, 0},
      {".", S::Ok, 0},
      {"+", S::Ok, 0},
      {"1D2", S::Ok, 100},
      {"1d-1", S::Ok, 0.1f},
      {"5x", S::Invalid, 0},
      {"5,6", S::Invalid, 0},
      {"1.2.3", S::Invalid, 0},
      {"1-2", S::Invalid, 0},
      {"x", S::Invalid, 0},
      {"1E39", S::Overflow, 0},
      {"3.4E38", S::Ok, 3.4e38f},
      {"3.5E38", S::Overflow, 0},
      {"-3.5E38", S::Overflow, 0},
      {"1D308", S::Overflow, 0},
      {"1D309", S::Overflow, 0},
      {"1E-50", S::Ok, 0},
      {"&HFFFF", S::Ok, -1},
      {"&HFFFF&", S::Ok, 65535},
      {"&H8000", S::Ok, -32768},
      {"&H7FFF", S::Ok, 32767},
      {"&H10000", S::Ok, 65536},
      {"&HFFFFFFFF", S::Ok, -1},
      {"&H100000000", S::Overflow, 0},
      {"&O777", S::Ok, 511},
      {"&777", S::Ok, 511},
      {"&", S::Ok, 0},
      {"&H", S::Ok, 0},
      {"&O8", S::Invalid, 0},
      {"&H-1", S::Ok, -1},
      {"&H1 2", S::Invalid, 0},
      {"&H10 %", S::Invalid, 0},
      {"1.5%", S::TypeMismatch, 0},
      {"32768%", S::TypeMismatch, 0},
      {"32767%", S::Ok, 32767},
      {"-32768%", S::Ok, -32768},
      {"1E2%", S::TypeMismatch, 0},
      {"5%", S::Ok, 5},
      {"5 %", S::Ok, 5},
      {"&HFFFF%", S::Ok, -1},
      {"&H10000%", S::TypeMismatch, 0},
      {"2147483647&", S::Ok, 2147483647.0f},
      {"2147483648&", S::TypeMismatch, 0},
      {"1.5&", S::TypeMismatch, 0},
      {"5!x", S::Invalid, 0},
      {"5!!", S::Invalid, 0},
  };
  for (const Case& c : cases) {
    const NumberItem item = ParseNumberItem(c.answer);
    // The answer is streamed because the rows share this one line, and a failure would not show
    // which row it came from.
    EXPECT_EQ(item.status, c.status) << "answer \"" << c.answer << "\"";
    if (c.status == S::Ok) {
      EXPECT_EQ(item.value, c.value) << "answer \"" << c.answer << "\"";
    }
  }
}

TEST(NumberItem, EighteenSignificantDigitsThenDoubleThenSingle) {
  // Digits past the 18th only set the magnitude.
  EXPECT_EQ(ParseNumberItem("1234567890123456789").value, 1234567890123456780.0f);
  // Leading zeros do not use up the 18 digits: the 1 stands in the 21st decimal place and would be
  // lost if they did.
  EXPECT_EQ(ParseNumberItem("0.000000000000000000001").value, 1e-21f);
  EXPECT_EQ(ParseNumberItem("00010").value, 10.0f);
  // The conversion goes to the nearest double first, then to single.
  EXPECT_EQ(ParseNumberItem("0.1").value, static_cast<float>(0.1));
  // 16777217 is 2^24 + 1, which a float cannot hold. It lies halfway between two floats and goes
  // to the even one, 16777216.
  EXPECT_EQ(ParseNumberItem("16777217").value, 16777216.0f);
  EXPECT_EQ(ParseNumberItem("3.4028235E38").value, std::numeric_limits<float>::max());
  // This lies above even 2^128 (about 3.4028237E38), so it cannot round back to the largest float
  // as the line before does.
  EXPECT_EQ(ParseNumberItem("3.402824E38").status, NumberItem::Status::Overflow);
}

}  // namespace
}  // namespace kx::console
