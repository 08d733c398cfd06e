// SPDX-License-Identifier: MIT
// The code page's tables: constant data, usable when the program is
// compiled, and the same mapping both ways at run time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.hpp"

namespace kx::platform {
namespace {

// Checked when the tests are compiled: the reverse look-up and a fixed
// text's conversion are constant expressions, so no table is built at start.
static_assert(UnicodeToCp437(U'A') == std::optional<std::uint8_t>(0x41));
static_assert(UnicodeToCp437(U'█') == std::optional<std::uint8_t>(0xDB));
static_assert(UnicodeToCp437(U'\u00A0') == std::optional<std::uint8_t>(0xFF));
static_assert(!UnicodeToCp437(U'☺'));  // a control code's symbol is never typed as that code
static_assert(!UnicodeToCp437(U'€'));
static_assert(Cp437Text<16>("░▒▓█").view() == "\xB0\xB1\xB2\xDB");

TEST(Cp437, EveryGlyphFromTheSpaceUpMapsBackToItsByte) {
  for (int code = 0x20; code < 256; ++code) {
    if (code == 0x7F) continue;
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), std::optional(byte)) << code;
  }
  for (int code = 0x01; code < 0x20; ++code) {
    EXPECT_FALSE(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code)))) << code;
  }
  EXPECT_FALSE(UnicodeToCp437(Cp437ToUnicode(0x7F)));
}

TEST(Cp437, AGlyphGoesOutAsItsUtf8OrOneAsciiStandIn) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(GlyphBytes(byte, true), EncodeUtf8(Cp437ToUnicode(byte)).view()) << code;
    ASSERT_EQ(GlyphBytes(byte, false).size(), 1u) << code;
    const auto ascii = static_cast<unsigned char>(GlyphBytes(byte, false)[0]);
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << code;
  }
  EXPECT_EQ(GlyphBytes(0xDB, false), "#");
  EXPECT_EQ(GlyphBytes(0xC9, false), "+");
  EXPECT_EQ(GlyphBytes(0x82, false), "e");
}

TEST(Cp437, AFixedTextTurnedWhenCompiledIsTheTextTurnedAtRunTime) {
  struct Case {
    std::string_view utf8;
    std::string_view cp437;
  };
  static constexpr Case kCases[] = {
      {"plain ASCII", "plain ASCII"},
      {"╔═╗ ║", "\xC9\xCD\xBB \xBA"},
      {"Café ½", "Caf\x82 \xAB"},
      {"euro € here", "euro ? here"},   // no glyph for it
      {"bad \xFF byte", "bad ? byte"},  // no character starts there
      {"cut \xE2\x95", "cut ?"},        // a character cut short ends the text
      {"\xE2\x95x", "?x"},              // ... and one broken off stops where it breaks
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Cp437FromUtf8(c.utf8), c.cp437) << c.utf8;
  }
  constexpr Cp437Text<32> kFrame("░▒▓█████ <MAIN> █▓▒░");
  EXPECT_EQ(kFrame.view(), Cp437FromUtf8("░▒▓█████ <MAIN> █▓▒░"));
}

}  // namespace
}  // namespace kx::platform
