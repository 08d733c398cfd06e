// SPDX-License-Identifier: MIT
#include "app/banners.hpp"

#include <array>
#include <string_view>

#include "platform/cp437.hpp"

namespace kx::app {

namespace {

using Glyph = std::array<std::string_view, 6>;

// Each letter is drawn with its strokes as closed double-line outlines.
constexpr Glyph kK = {"╔═╗ ╔═╗", "║ ║╔╝╔╝", "║ ╚╝╔╝ ", "║ ╔╗╚╗ ", "║ ║╚╗╚╗", "╚═╝ ╚═╝"};
constexpr Glyph kA = {"╔═════╗", "║ ╔═╗ ║", "║ ╚═╝ ║", "║ ╔═╗ ║", "║ ║ ║ ║", "╚═╝ ╚═╝"};
// The trailing blanks count: every row of a letter fills seven columns, or the letters after it
// would shift on that row. Count columns, not bytes, since each line-drawing character takes three
// bytes in UTF-8.
constexpr Glyph kL = {"╔═╗    ", "║ ║    ", "║ ║    ", "║ ║    ", "║ ╚═══╗", "╚═════╝"};
constexpr Glyph kD = {"╔════╗ ", "║ ╔╗ ╚╗", "║ ║╚╗ ║", "║ ║╔╝ ║", "║ ╚╝ ╔╝", "╚════╝ "};
constexpr Glyph kO = {"╔═════╗", "║ ╔═╗ ║", "║ ║ ║ ║", "║ ║ ║ ║", "║ ╚═╝ ║", "╚═════╝"};
constexpr Glyph kR = {"╔═════╗", "║ ╔═╗ ║", "║ ╚═╝ ║", "║ ╔╗ ╔╝", "║ ║╚╗╚╗", "╚═╝ ╚═╝"};
constexpr Glyph kE = {"╔═════╗", "║ ╔═══╝", "║ ╚═╗  ", "║ ╔═╝  ", "║ ╚═══╗", "╚═════╝"};
constexpr Glyph kX = {"╔═╗ ╔═╗", "╚╗╚═╝╔╝", " ╚╗ ╔╝ ", " ╔╝ ╚╗ ", "╔╝╔═╗╚╗", "╚═╝ ╚═╝"};
// Only three columns wide, which shifts nothing because it comes last.
constexpr Glyph kExclamation = {"╔═╗", "║ ║", "║ ║", "╚═╝", "╔═╗", "╚═╝"};

// In the order they are drawn. The size must match the list: a larger one would leave null
// pointers for NameBanner to follow.
constexpr std::array<const Glyph*, 9> kNameGlyphs = {&kK, &kA, &kL, &kD, &kO, &kR, &kE, &kX, &kExclamation};

// Converts each line from the UTF-8 of the source to code page 437, where a character is one byte,
// so a line's size is then its width in columns.
Lines ToCp437(std::initializer_list<std::string_view> utf8_lines) {
  Lines lines;
  for (const std::string_view line : utf8_lines) lines.push_back(platform::Cp437FromUtf8(line));
  return lines;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// other banners work the same way.
const Lines& NameBanner() {
  static const Lines lines = [] {
    Lines out;
    // The screen prints by rows, so the outer loop takes one row and the inner one collects that
    // row from every glyph. A finished row is 71 columns: 4 of margin, 8 letters of 7, 8 gaps and
    // 3 for the last glyph.
    for (std::size_t row = 0; row < 6; ++row) {
      std::string line = "    ";
      for (std::size_t g = 0; g < kNameGlyphs.size(); ++g) {
        // The gap goes before each glyph but the first, so the row does not end in a blank.
        if (g > 0) line += ' ';
        line += (*kNameGlyphs[g])[row];
      }
      out.push_back(platform::Cp437FromUtf8(line));
    }
    return out;
  }();
  return lines;
}

// A fixed drawing, not made from the version string that VersionText is given; a new version
// number means drawing it again by hand.
const Lines& VersionBanner() {
  static const Lines lines = ToCp437({
      "                  ▄██▄   ▄██▄        ▄██▄    ▄█████▄    ▄██▄",
      "                  ████   ████      ▄█████   ████▀▀███ ▄█████",
      "                  ████   ████      ▀▀████   ███ ▄████ ▀▀████",
      "                  ▀███▄ ▄███▀        ████   ████▀ ███   ████",
      "                   ▀███████▀  ▄██▄  ▄████▄  ███▄▄████  ▄████▄",
      "                     ▀███▀    ▀██▀ ▀██████▀  ▀█████▀  ▀██████▀",
  });
  return lines;
}

// The widest rows take 76 columns, which leaves little room on an 80-column screen. The lower half
// of each cell stays background, so the strokes show as separate bars.
const Lines& SharewareBanner() {
  static const Lines lines = ToCp437({
      "    ▀▀▀▀▀  ▀▀   ▀▀  ▀▀▀▀▀  ▀▀▀▀▀▀  ▀▀▀▀▀▀▀ ▀▀     ▀▀  ▀▀▀▀▀  ▀▀▀▀▀▀  ▀▀▀▀▀▀▀",
      "   ▀▀      ▀▀   ▀▀ ▀▀   ▀▀ ▀▀   ▀▀ ▀▀      ▀▀  ▀  ▀▀ ▀▀   ▀▀ ▀▀   ▀▀ ▀▀",
      "    ▀▀▀▀▀  ▀▀▀▀▀▀▀ ▀▀▀▀▀▀▀ ▀▀▀▀▀▀  ▀▀▀▀▀   ▀▀ ▀▀▀ ▀▀ ▀▀▀▀▀▀▀ ▀▀▀▀▀▀  ▀▀▀▀▀",
      "        ▀▀ ▀▀   ▀▀ ▀▀   ▀▀ ▀▀  ▀▀  ▀▀      ▀▀▀▀ ▀▀▀▀ ▀▀   ▀▀ ▀▀  ▀▀  ▀▀",
      "   ▀▀▀▀▀▀  ▀▀   ▀▀ ▀▀   ▀▀ ▀▀   ▀▀ ▀▀▀▀▀▀▀  ▀▀   ▀▀  ▀▀   ▀▀ ▀▀   ▀▀ ▀▀▀▀▀▀▀",
  });
  return lines;
}

// Wrapped by hand: each string is one row with its own indent, and nothing reflows the text if a
// word is added.
const Lines& AboutText() {
  static const Lines lines = ToCp437({
      "    KALDOREX was made for the use of WILDCAT! BBS Software!  This is a menu",
      "   program that comes with most of the programs that Mustang Software INC. has",
      "    included with the registered version 3.9 of Wildcat!  I was lost with",
      "  some of the programs that came with Wildcat! 3.9, so I know there are others",
      "  out there with the same problem!  RIGHT?  This program will help you with",
      "    the same problems I had!",
  });
  return lines;
}

const Lines& IsBanner() {
  static const Lines lines = ToCp437({
      "                                   ─╥─  ╓─┐",
      "                                    ║   ╙─┐",
      "                                   ─╨─ ╙──┘",
  });
  return lines;
}

// Plain ASCII has the same bytes in code page 437, so this line needs no conversion.
const std::string& CreditLine() {
  static const std::string line = "                    Written and programmed by: Quillomar";
  return line;
}

}  // namespace kx::app
