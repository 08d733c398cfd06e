// SPDX-License-Identifier: MIT
// Code page 437: the glyph of every byte, as UTF-8 for the terminal and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/utf8.hpp"

namespace kx::platform {

// The Unicode character that shows code page 437 byte `code` (0x00 shows blank).
char32_t Cp437ToUnicode(std::uint8_t code);

// The byte whose glyph is `ch`, if code page 437 has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// How a byte is sent to the terminal: its UTF-8 glyph, or a plain ASCII
// stand-in when the locale cannot show UTF-8.
std::string_view GlyphBytes(std::uint8_t code, bool utf8);

// Text written as UTF-8 in the source, turned into code page 437 bytes.
// Characters without a code page 437 byte become '?'.
std::string Cp437FromUtf8(std::string_view utf8);

}  // namespace kx::platform
