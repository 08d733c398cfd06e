// SPDX-License-Identifier: MIT
// The text console's output when standard output is not the terminal: the
// bytes and line ends gathered, with a column count of their own, and
// written out in one piece at each flush point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.hpp"

namespace kx::console {

class RedirectedOutput {
 public:
  // `out` may be null: what is written goes nowhere.
  explicit RedirectedOutput(platform::StandardOutput* out) : out_(out) {}

  // One byte as it is; the column grows by one.
  void Byte(std::uint8_t code) {
    pending_ += static_cast<char>(code);
    ++column_;
  }
  // Bytes as they are, each CR or LF a line end: Byte and LineEnd in one.
  void Text(std::string_view text);
  // CR LF; the column goes back to 1.
  void LineEnd();
  // The error report's text as it is; the column is left alone.
  void Direct(std::string_view text);
  // The column the fit rule and the zone ending count with.
  int column() const { return column_; }

  // Everything gathered goes out in one write. Called before every read,
  // hand-over and the end (and when much has gathered): a reader of a pipe
  // sees each prompt before the program waits, with one write for all that
  // came before it.
  void Flush();

 private:
  void FlushIfLarge();
  // Bytes without a line end, as they are.
  void AppendRun(std::string_view run);

  platform::StandardOutput* out_;
  std::string pending_;
  int column_ = 1;
};

}  // namespace kx::console
