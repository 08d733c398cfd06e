// SPDX-License-Identifier: MIT
// Text quoted for a shell's parser, so that it reads back as the very same
// bytes: for the start-up files written for the operator's shell.
#pragma once

#include <string>
#include <string_view>

namespace kx::system {

// For sh, dash, ksh, bash and zsh: single quotes, each ' written as '\''.
std::string QuoteForPosixShell(std::string_view text);

// For fish: single quotes, with \ and ' escaped by a backslash.
std::string QuoteForFish(std::string_view text);

}  // namespace kx::system
