// SPDX-License-Identifier: MIT
// The large banners and fixed texts of the program's screens, as code page
// 437 lines, each printed as one item with a line end.
#pragma once

#include <string>
#include <vector>

namespace kx::app {

using Lines = std::vector<std::string>;

const Lines& NameBanner();       // KALDOREX! in outlined double-line letters
const Lines& VersionBanner();    // the version number in blocks
const Lines& SharewareBanner();  // SHAREWARE in upper half blocks
const Lines& AboutText();
const Lines& IsBanner();  // "IS", on the exit screen
const std::string& CreditLine();

}  // namespace kx::app
