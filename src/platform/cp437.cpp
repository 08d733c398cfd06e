// SPDX-License-Identifier: MIT
#include "platform/cp437.hpp"

namespace kx::platform {
namespace {

// The stand-ins for the accented letters and symbols of 0x80-0xAF.
constexpr std::string_view kLatinStandIns = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";

constexpr char AsciiFor(std::uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code < 0x20 || code == 0x7F) return code == 0 ? ' ' : '.';
  switch (kCp437Unicode[code]) {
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
  if (code >= 0x80 && code < 0x80 + kLatinStandIns.size()) return kLatinStandIns[code - 0x80];
  return '?';
}

struct GlyphTables {
  std::array<Utf8Bytes, 256> utf8{};
  std::array<char, 256> ascii{};
};

constexpr GlyphTables MakeGlyphTables() {
  GlyphTables t;
  for (std::size_t i = 0; i < 256; ++i) {
    t.utf8[i] = EncodeUtf8(kCp437Unicode[i]);
    t.ascii[i] = AsciiFor(static_cast<std::uint8_t>(i));
  }
  return t;
}

// Built when the program is compiled: read-only data, shared by every
// instance, with nothing to build at start.
constexpr GlyphTables kGlyphs = MakeGlyphTables();

}  // namespace

std::string_view GlyphBytes(std::uint8_t code, bool utf8) {
  return utf8 ? kGlyphs.utf8[code].view() : std::string_view(&kGlyphs.ascii[code], 1);
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCp437Byte(utf8, [&out](char c) { out += c; });
  return out;
}

}  // namespace kx::platform
