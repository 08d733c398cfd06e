// SPDX-License-Identifier: MIT
#include "console/fitted_lines.hpp"

#include <gtest/gtest.h>

namespace kx::console {
namespace {

using Lines = std::vector<std::string>;

TEST(FittedLines, BreaksAtBlanksWithinTheWidthAndCutsOnlyAWordWiderThanIt) {
  const std::string notice = "KALDOREX needs a window of at least 80x24; this one is 40x12.";
  struct Case {
    std::string text;
    int cols;
    int rows;
    Lines lines;
  };
  const Case cases[] = {
      {notice, 80, 24, {notice}},
      {notice, 40, 12, {"KALDOREX needs a window of at least", "80x24; this one is 40x12."}},
      {notice, 60, 20, {"KALDOREX needs a window of at least 80x24; this one is", "40x12."}},
      {notice, 35, 5, {"KALDOREX needs a window of at least", "80x24; this one is 40x12."}},  // exactly full
      {notice, 12, 24, {"KALDOREX", "needs a", "window of at", "least 80x24;", "this one is", "40x12."}},
      {notice, 5, 3, {"KALDO", "needs", "a"}},  // too short: the lines that fit
      {notice, 40, 1, {"KALDOREX needs a window of at least"}},
      {"  two   blanks  ", 20, 5, {"two blanks"}},
      {"", 20, 5, {}},
      {notice, 0, 5, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittedLines(c.text, c.cols, c.rows), c.lines) << c.cols << "x" << c.rows;
    for (const std::string& line : FittedLines(c.text, c.cols, c.rows)) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(c.cols)) << line;
    }
  }
}

}  // namespace
}  // namespace kx::console
