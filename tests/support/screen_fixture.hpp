// SPDX-License-Identifier: MIT
// Screens compared with fixture files: the rows of glyphs, then the rows of
// attributes (two hex digits a cell), so a failure names row and column.
#pragma once

#include <string>

#include "console/screen.hpp"

namespace kx::test {

std::string ScreenText(const console::Screen& screen);
std::string RowText(const console::Screen& screen, int row);  // glyphs as UTF-8, trailing blanks cut

// Compares with tests/fixtures/<name>.screen; with KALDOREX_UPDATE_FIXTURES
// set, writes the fixture instead.
void ExpectScreenMatchesFixture(const console::Screen& screen, const std::string& name);

}  // namespace kx::test
