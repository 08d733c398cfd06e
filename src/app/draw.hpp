// SPDX-License-Identifier: MIT
// Small drawing steps the screens share.
#pragma once

#include <string_view>

#include "app/banners.hpp"
#include "console/text_console.hpp"

namespace kx::app {

// PC text colours by number; 16 and above blink.
namespace colour {
inline constexpr int kBlue = 1, kCyan = 3, kRed = 4, kMagenta = 5, kLightBlue = 9, kLightGreen = 10;
inline constexpr int kLightCyan = 11, kLightRed = 12, kYellow = 14, kBlinkingLightGreen = 26;
}  // namespace colour

using console::AfterItem;
using console::TextConsole;

inline void Line(TextConsole& out, std::string_view text) { out.PrintItem(text, AfterItem::LineEnd); }
inline void Text(TextConsole& out, std::string_view text) { out.PrintItem(text, AfterItem::None); }

inline void BlankLines(TextConsole& out, int count) {
  for (int i = 0; i < count; ++i) Line(out, "");
}

// An indent of n: a space text printed with no ending.
inline void Indent(TextConsole& out, int count) { Text(out, out.SpaceText(count)); }

inline void Banner(TextConsole& out, const Lines& lines) {
  for (const std::string& line : lines) Line(out, line);
}

inline void Colour(TextConsole& out, int foreground) { out.SetColours(foreground, 0); }

// The heading of the title, about and exit screens: the name banner in
// light cyan below two blank lines, and light blue set for what follows.
inline void NameHeading(TextConsole& out) {
  Colour(out, colour::kLightCyan);
  BlankLines(out, 2);
  Banner(out, NameBanner());
  Colour(out, colour::kLightBlue);
}

}  // namespace kx::app
