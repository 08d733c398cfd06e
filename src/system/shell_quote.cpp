// SPDX-License-Identifier: MIT
#include "system/shell_quote.hpp"

namespace kx::system {

// Builds each quoted form in one pass over the bytes; empty text gives ''.
std::string QuoteForPosixShell(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes, adds an escaped quote, reopens: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string QuoteForFish(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace kx::system
