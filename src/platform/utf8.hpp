// SPDX-License-Identifier: MIT
// UTF-8, encoded and decoded in one place: the glyphs sent to the terminal,
// the characters typed on it, and the program's own texts. Both directions
// are constexpr, so that fixed texts and tables are turned into their bytes
// when the program is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::platform {

// The bytes of one character's UTF-8 form.
struct Utf8Bytes {
  std::array<char, 4> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

constexpr Utf8Bytes EncodeUtf8(char32_t ch) {
  const auto c = static_cast<std::uint32_t>(ch);
  auto continuation = [](std::uint32_t bits) { return static_cast<char>(0x80 | (bits & 0x3F)); };
  if (c < 0x80) return {{static_cast<char>(c)}, 1};
  if (c < 0x800) return {{static_cast<char>(0xC0 | (c >> 6)), continuation(c)}, 2};
  if (c < 0x10000) return {{static_cast<char>(0xE0 | (c >> 12)), continuation(c >> 6), continuation(c)}, 3};
  return {{static_cast<char>(0xF0 | (c >> 18)), continuation(c >> 12), continuation(c >> 6), continuation(c)}, 4};
}

// Appends the UTF-8 form of `ch` to `out`.
void AppendUtf8(char32_t ch, std::string& out);

// The character at the front of some bytes.
struct Utf8Char {
  enum class Status {
    Ok,          // `ch` is the character, `length` its bytes
    Incomplete,  // the bytes end inside a character that may still be valid
    Invalid,     // no character starts here: `length` bytes are to be skipped
  };
  Status status = Status::Invalid;
  char32_t ch = 0;
  std::size_t length = 0;
};

// Decodes the character at the front of `bytes` (not empty). A lead byte
// that starts no character (a continuation byte, 0xC0, 0xC1, 0xF5-0xFF) is
// one invalid byte; a character cut short by a byte that does not continue
// it is invalid up to that byte.
constexpr Utf8Char DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0) return {Utf8Char::Status::Invalid, 0, 1};
  if (length == 1) return {Utf8Char::Status::Ok, lead, 1};
  char32_t ch = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Utf8Char::Status::Incomplete, 0, 0};
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c & 0xC0) != 0x80) return {Utf8Char::Status::Invalid, 0, i};
    ch = (ch << 6) | (c & 0x3Fu);
  }
  return {Utf8Char::Status::Ok, ch, length};
}

}  // namespace kx::platform
