// SPDX-License-Identifier: MIT
#include "platform/cp437.hpp"

#include <array>
#include <unordered_map>

namespace kx::platform {
namespace {

// The standard glyphs of the IBM PC character set, including the symbols
// shown for the control codes 0x01-0x1F and 0x7F.
// Sixteen glyphs a row, as the code page's chart shows them.
// clang-format off
constexpr std::array<char32_t, 256> kUnicode = {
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

struct Tables {
  std::array<std::string, 256> utf8;
  std::array<std::string, 256> ascii;
  std::unordered_map<char32_t, std::uint8_t> reverse;
};

char AsciiFor(std::uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code < 0x20 || code == 0x7F) return code == 0 ? ' ' : '.';
  const char32_t ch = kUnicode[code];
  switch (ch) {
    case U'░':
    case U'▒':
    case U'▓':
    case U'█':
    case U'■': return '#';
    case U'▄': return '_';
    case U'▀': return '"';
    case U'▌':
    case U'▐': return '|';
    case U'│':
    case U'║':
    case U'┤':
    case U'╡':
    case U'╢':
    case U'╣':
    case U'├':
    case U'╞':
    case U'╟':
    case U'╠': return '|';
    case U'─':
    case U'═': return '-';
    case U'\u00A0': return ' ';
    default: break;
  }
  if (code >= 0xB3 && code <= 0xDA) return '+';  // the remaining corners and joints
  static constexpr std::string_view kLatin = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
  if (code >= 0x80 && code < 0x80 + kLatin.size()) return kLatin[code - 0x80];
  return '?';
}

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    for (int i = 0; i < 256; ++i) {
      const auto code = static_cast<std::uint8_t>(i);
      AppendUtf8(kUnicode[code], t.utf8[code]);
      t.ascii[code] = std::string(1, AsciiFor(code));
      // The symbols of the control codes are not mapped back: a typed arrow
      // symbol must never act as Enter or Esc.
      if (i >= 0x20 && i != 0x7F) t.reverse.emplace(kUnicode[code], code);
    }
    return t;
  }();
  return tables;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return kUnicode[code]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  const auto& reverse = GetTables().reverse;
  if (auto it = reverse.find(ch); it != reverse.end()) return it->second;
  return std::nullopt;
}

std::string_view GlyphBytes(std::uint8_t code, bool utf8) {
  const auto& t = GetTables();
  return utf8 ? t.utf8[code] : t.ascii[code];
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // ASCII, most of every text, is itself.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    const Utf8Char decoded = DecodeUtf8(utf8.substr(i));
    if (decoded.status != Utf8Char::Status::Ok) {
      // Not UTF-8 (or cut short): one '?' for the bytes that make no character.
      out += '?';
      i += decoded.status == Utf8Char::Status::Incomplete ? utf8.size() - i : decoded.length;
      continue;
    }
    i += decoded.length;
    out += static_cast<char>(UnicodeToCp437(decoded.ch).value_or('?'));
  }
  return out;
}

}  // namespace kx::platform
