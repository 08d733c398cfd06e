// SPDX-License-Identifier: MIT
// Code page 437: the glyph of every byte, as UTF-8 for the terminal and back.
// The tables are constant data, and a fixed text can be turned into the code
// page when the program is compiled (Cp437Text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/utf8.hpp"

namespace kx::platform {

// The standard glyphs of the IBM PC character set, including the symbols
// shown for the control codes 0x01-0x1F and 0x7F.
// Sixteen glyphs a row, as the code page's chart shows them.
// clang-format off
inline constexpr std::array<char32_t, 256> kCp437Unicode = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►',    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',    U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',    U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',    U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',    U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',    U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',    U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç',    U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É',    U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á',    U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░',    U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└',    U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨',    U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α',    U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',    U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

namespace cp437_detail {

struct ReverseEntry {
  char32_t ch = 0;
  std::uint8_t code = 0;
};

// Every glyph from 0x20 up, sorted by character for a binary search. The
// symbols of the control codes are not mapped back: a typed arrow symbol
// must never act as Enter or Esc.
constexpr std::array<ReverseEntry, 223> SortedReverse() {
  std::array<ReverseEntry, 223> out{};
  std::size_t n = 0;
  for (int i = 0x20; i < 256; ++i) {
    if (i == 0x7F) continue;
    ReverseEntry entry{kCp437Unicode[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i)};
    std::size_t at = n++;
    for (; at > 0 && out[at - 1].ch > entry.ch; --at) out[at] = out[at - 1];
    out[at] = entry;
  }
  return out;
}

inline constexpr std::array<ReverseEntry, 223> kReverse = SortedReverse();

constexpr bool EveryGlyphOnce() {
  for (std::size_t i = 1; i < kReverse.size(); ++i) {
    if (kReverse[i - 1].ch == kReverse[i].ch) return false;
  }
  return true;
}
static_assert(EveryGlyphOnce(), "two bytes of the code page with one glyph cannot both be mapped back");

}  // namespace cp437_detail

// The Unicode character that shows code page 437 byte `code` (0x00 shows blank).
constexpr char32_t Cp437ToUnicode(std::uint8_t code) { return kCp437Unicode[code]; }

// The byte whose glyph is `ch`, if code page 437 has one.
constexpr std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  const auto& table = cp437_detail::kReverse;
  std::size_t low = 0;
  std::size_t high = table.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (table[mid].ch < ch) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low < table.size() && table[low].ch == ch) return table[low].code;
  return std::nullopt;
}

// UTF-8 text turned into code page 437 bytes, each handed to `put`.
// Characters without a code page 437 byte become '?', and so does each run
// of bytes that make no character (a character cut short ends the text).
template <class Put>
constexpr void ForEachCp437Byte(std::string_view utf8, Put put) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    // ASCII, most of every text, is itself.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      put(utf8[i++]);
      continue;
    }
    const Utf8Char decoded = DecodeUtf8(utf8.substr(i));
    if (decoded.status != Utf8Char::Status::Ok) {
      put('?');
      i += decoded.status == Utf8Char::Status::Incomplete ? utf8.size() - i : decoded.length;
      continue;
    }
    i += decoded.length;
    put(static_cast<char>(UnicodeToCp437(decoded.ch).value_or('?')));
  }
}

// Text written as UTF-8 in the source, turned into code page 437 bytes.
std::string Cp437FromUtf8(std::string_view utf8);

// A fixed text turned into code page 437 when the program is compiled;
// `Capacity` is at least the UTF-8 text's length (the bytes never grow).
template <std::size_t Capacity>
class Cp437Text {
 public:
  constexpr Cp437Text() = default;
  constexpr explicit Cp437Text(std::string_view utf8) {
    ForEachCp437Byte(utf8, [this](char c) { bytes_[size_++] = c; });
  }
  constexpr std::string_view view() const { return {bytes_.data(), size_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT: a text where a text is asked

 private:
  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

// How a byte is sent to the terminal: its UTF-8 glyph, or a plain ASCII
// stand-in when the locale cannot show UTF-8.
std::string_view GlyphBytes(std::uint8_t code, bool utf8);

}  // namespace kx::platform
