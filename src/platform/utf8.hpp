// SPDX-License-Identifier: MIT
// UTF-8, encoded and decoded in one place: the glyphs sent to the terminal,
// the characters typed on it, and the program's own texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kx::platform {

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
Utf8Char DecodeUtf8(std::string_view bytes);

}  // namespace kx::platform
