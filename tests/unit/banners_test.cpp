// SPDX-License-Identifier: MIT
#include "app/banners.hpp"

#include <gtest/gtest.h>

#include "platform/cp437.hpp"

namespace kx::app {
namespace {

// Which sides of a cell a double-line box character joins.
struct Joins {
  bool up, down, left, right;
};

// A space is allowed and joins nothing; nullopt means a byte that has no place in the banner.
std::optional<Joins> JoinsOf(std::uint8_t c) {
  switch (c) {
    case 0xC9: return Joins{false, true, false, true};  // ╔
    case 0xBB: return Joins{false, true, true, false};  // ╗
    case 0xC8: return Joins{true, false, false, true};  // ╚
    case 0xBC: return Joins{true, false, true, false};  // ╝
    case 0xCD: return Joins{false, false, true, true};  // ═
    case 0xBA: return Joins{true, true, false, false};  // ║
    case ' ': return Joins{false, false, false, false};
    default: return std::nullopt;
  }
}

TEST(NameBanner, FollowsTheRulesOfItsGlyphs) {
  const Lines& lines = NameBanner();
  // Fatal, because `exclamation` has six rows and is indexed by the banner's row number.
  ASSERT_EQ(lines.size(), 6u);
  const Lines exclamation = {"\xC9\xCD\xBB", "\xBA \xBA", "\xBA \xBA", "\xC8\xCD\xBC", "\xC9\xCD\xBB", "\xC8\xCD\xBC"};
  for (std::size_t r = 0; r < lines.size(); ++r) {
    const std::string& line = lines[r];
    EXPECT_LE(line.size(), 79u);
    EXPECT_EQ(line.substr(0, 4), "    ");
    // The outline check below takes its width from the first row and indexes every row with it, so
    // the rows must be equally long.
    EXPECT_EQ(line.size(), lines[0].size());
    EXPECT_EQ(line.substr(line.size() - 3), exclamation[r]) << "the exclamation mark is the last glyph";
    EXPECT_EQ(line[line.size() - 4], ' ') << "one space column before it";
    for (const char c : line) EXPECT_TRUE(JoinsOf(static_cast<std::uint8_t>(c))) << "row " << r;
  }
  // Every stroke is a closed outline: each join meets a join from the other side.
  const int rows = 6;
  const int cols = static_cast<int>(lines[0].size());
  auto at = [&](int r, int c) -> Joins {
    // Beyond the edge nothing joins, so a stroke that runs out at the right or the bottom fails
    // the comparison below.
    if (r < 0 || r >= rows || c < 0 || c >= cols) return Joins{false, false, false, false};
    return *JoinsOf(static_cast<std::uint8_t>(lines[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Joins j = at(r, c);
      // Looking right and down from each cell covers every pair of neighbours once. A ╔, for
      // example, needs a ═ or another character with a left join after it. The left and top edges
      // have no cell before them, hence their own checks.
      EXPECT_EQ(j.right, at(r, c + 1).left) << "row " << r + 1 << " column " << c + 1;
      EXPECT_EQ(j.down, at(r + 1, c).up) << "row " << r + 1 << " column " << c + 1;
      if (c == 0) {
        EXPECT_FALSE(j.left);
      }
      if (r == 0) {
        EXPECT_FALSE(j.up);
      }
    }
  }
  // Eight letters and the exclamation mark: nine glyphs split by blank columns.
  int glyphs = 0;
  bool in_glyph = false;
  // Starts after the four blank columns of the indent.
  for (int c = 4; c < cols; ++c) {
    bool blank = true;
    for (int r = 0; r < rows; ++r)
      blank = blank && lines[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == ' ';
    // A glyph is counted at its first column that is not blank in all rows; in_glyph then holds
    // the count until a blank column ends it, so a wider gap still separates just two glyphs.
    if (!blank && !in_glyph) ++glyphs;
    in_glyph = !blank;
  }
  EXPECT_EQ(glyphs, 9);
}

TEST(Banners, FixedTextsFitOnARow) {
  for (const Lines* banner : {&VersionBanner(), &SharewareBanner(), &IsBanner()}) {
    for (const std::string& line : *banner) {
      EXPECT_LT(line.size(), 80u);
      EXPECT_EQ(line.find('?'), std::string::npos) << "a character without a code page 437 byte";
    }
  }
  for (const std::string& line : AboutText()) EXPECT_LT(line.size(), 80u);
  EXPECT_EQ(VersionBanner().size(), 6u);
  EXPECT_EQ(SharewareBanner().size(), 5u);
  EXPECT_EQ(AboutText().size(), 6u);
  EXPECT_EQ(IsBanner().size(), 3u);
  // Compared with a char literal, since a plain 0xDC would not equal the byte where char is
  // signed.
  EXPECT_EQ(VersionBanner()[0][18], '\xDC');
  // substr runs to the end of the row, so this also fails on anything after these bytes.
  EXPECT_EQ(IsBanner()[0].substr(35), "\xC4\xD2\xC4  \xD6\xC4\xBF");
}

}  // namespace
}  // namespace kx::app
