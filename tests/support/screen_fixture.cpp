// SPDX-License-Identifier: MIT
#include "support/screen_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kx::test {

namespace {

// Turns a console screen into text and compares it with a stored fixture. ScreenText joins the
// glyph rows, an empty line and the attribute rows; ExpectScreenMatchesFixture either stores that
// text or splits both texts into lines and compares them row by row. Glyph rows are cut into
// characters first, because a glyph can take several bytes in UTF-8, while attribute rows are
// compared by pairs of digits.
std::string GlyphRow(const console::Screen& screen, int row) {
  std::string text;
  for (int col = 1; col <= screen.cols(); ++col) {
    platform::AppendUtf8(platform::Cp437ToUnicode(screen.grid().at(row, col).glyph), text);
  }
  return text;
}

std::string AttrRow(const console::Screen& screen, int row) {
  std::string text;
  char hex[3];
  for (int col = 1; col <= screen.cols(); ++col) {
    std::snprintf(hex, sizeof hex, "%02X", screen.grid().at(row, col).attr);
    text += hex;
  }
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits a UTF-8 row into its characters.
std::vector<std::string> Characters(const std::string& row) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < row.size();) {
    const platform::Utf8Char c = platform::DecodeUtf8(std::string_view(row).substr(i));
    // A byte that does not decode counts as one character, so the loop still moves on and the
    // columns after it can be compared.
    const std::size_t n = c.status == platform::Utf8Char::Status::Ok ? c.length : 1;
    out.push_back(row.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string RowText(const console::Screen& screen, int row) {
  std::string text = GlyphRow(screen, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ScreenText(const console::Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows(); ++row) text += GlyphRow(screen, row) + "\n";
  text += "\n";
  for (int row = 1; row <= screen.rows(); ++row) text += AttrRow(screen, row) + "\n";
  return text;
}

void ExpectScreenMatchesFixture(const console::Screen& screen, const std::string& name) {
  const std::string path = std::string(KX_FIXTURE_DIR) + "/" + name + ".screen";
  const std::string actual = ScreenText(screen);
  // Being set is enough, whatever the value; nothing is compared in that run.
  if (std::getenv("KALDOREX_UPDATE_FIXTURES")) {
    std::ofstream(path) << actual;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "no fixture " << path << " (set KALDOREX_UPDATE_FIXTURES=1 to write it)";
  std::stringstream expected_text;
  expected_text << in.rdbuf();
  const auto expected = SplitLines(expected_text.str());
  const auto got = SplitLines(actual);
  // Must come before the loops, which index both lists by the screen's rows. A failed ASSERT
  // leaves only this function, and the calling test goes on.
  ASSERT_EQ(expected.size(), got.size()) << "fixture " << name << " has another number of rows";
  const std::size_t rows = static_cast<std::size_t>(screen.rows());
  for (std::size_t r = 0; r < rows; ++r) {
    const auto e = Characters(expected[r]);
    const auto g = Characters(got[r]);
    for (std::size_t c = 0; c < std::max(e.size(), g.size()); ++c) {
      // A row that ends early counts as a difference at its first missing column. Only the first
      // difference of a row is reported.
      if (c >= e.size() || c >= g.size() || e[c] != g[c]) {
        ADD_FAILURE() << name << ": glyph differs at row " << r + 1 << ", column " << c + 1
                      << "\n expected: " << expected[r] << "\n actual:   " << got[r];
        break;
      }
    }
    const std::string& ea = expected[rows + 1 + r];
    const std::string& ga = got[rows + 1 + r];
    // Two digits make a cell, so offset 6 is column 6 / 2 + 1 = 4.
    for (std::size_t c = 0; c + 1 < std::max(ea.size(), ga.size()); c += 2) {
      if (ea.compare(c, 2, ga, c, 2) != 0) {
        ADD_FAILURE() << name << ": attribute differs at row " << r + 1 << ", column " << c / 2 + 1 << ": expected "
                      << ea.substr(c, 2) << ", actual " << ga.substr(c, 2);
        break;
      }
    }
  }
}

}  // namespace kx::test
