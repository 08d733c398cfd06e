// SPDX-License-Identifier: MIT
#include "platform/utf8.hpp"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

using Status = Utf8Char::Status;

// Length is what tells the failures apart: truncated input that could still become a character
// reports Incomplete with length 0, while Invalid reports how many bytes to step over. F0 9F 41 41
// gives 2, because F0 9F is a good prefix and 41 is not a continuation byte.
TEST(Utf8, DecodesTheCharacterAtTheFront) {
  struct Case {
    std::string_view bytes;
    Status status;
    char32_t ch;
    std::size_t length;
  };
  // Letters after a hex escape are written as \x41, since a plain A would be read as another hex
  // digit of the escape.
  const Case cases[] = {
      {"A", Status::Ok, U'A', 1},
      {"\xC3\xA9x", Status::Ok, U'\u00E9', 2},
      {"\xE2\x95\x94", Status::Ok, U'\u2554', 3},
      {"\xF0\x9F\x98\x80", Status::Ok, U'\U0001F600', 4},
      {"\xE2\x95", Status::Incomplete, 0, 0},
      {"\xF0", Status::Incomplete, 0, 0},
      {"\x80", Status::Invalid, 0, 1},
      {"\xC0\x80", Status::Invalid, 0, 1},
      {"\xC1\xBF", Status::Invalid, 0, 1},
      {"\xF5\x80\x80\x80", Status::Invalid, 0, 1},
      {"\xE2\x41\x41", Status::Invalid, 0, 1},
      {"\xF0\x9F\x41\x41", Status::Invalid, 0, 2},
  };
  for (const Case& c : cases) {
    const Utf8Char d = DecodeUtf8(c.bytes);
    EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.ch, c.ch) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
  }
}

// The bytes are written out by hand, independently of the encoder.
TEST(Utf8, EncodesOneToFourBytes) {
  struct Case {
    char32_t ch;
    std::string_view bytes;
  };
  // NUL needs the explicit length 1; built from the bare literal, the view would stop at the
  // terminator and be empty.
  const Case cases[] = {{U'\0', std::string_view("\0", 1)},
                        {U'~', "~"},
                        {U'\u00E9', "\xC3\xA9"},
                        {U'\u07FF', "\xDF\xBF"},
                        {U'\u2554', "\xE2\x95\x94"},
                        {U'\uFFFD', "\xEF\xBF\xBD"},
                        {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(c.ch, out);
    EXPECT_EQ(out, c.bytes) << static_cast<std::uint32_t>(c.ch);
    // Decoding the encoder's output must consume all of it, so U+07FF has to come back with length
    // 2.
    const Utf8Char back = DecodeUtf8(out);
    EXPECT_EQ(back.status, Status::Ok);
    EXPECT_EQ(back.ch, c.ch);
    EXPECT_EQ(back.length, out.size());
  }
}

}  // namespace
}  // namespace kx::platform
