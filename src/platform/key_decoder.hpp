// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into PC keystrokes. Pure: bytes in,
// keystrokes out; the caller says when no byte has come for a while.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keystroke.hpp"

namespace kx::platform {

struct CursorReport {
  int row = 0;
  int col = 0;
};

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscTimeoutMs = 30;

  void Feed(std::string_view bytes, std::vector<Keystroke>& out);
  // No byte came for kEscTimeoutMs: a waiting Esc is the Esc key, and an
  // unfinished sequence is dropped.
  void TimeOut(std::vector<Keystroke>& out);
  bool HasPartial() const { return !pending_.empty(); }

  // While a cursor position report is awaited, CSI row;col R is taken as
  // one (otherwise it is Shift+F3 with a modifier).
  void ExpectCursorReport(bool expect) { expect_report_ = expect; }
  std::optional<CursorReport> TakeCursorReport() { return std::exchange(report_, std::nullopt); }

 private:
  void Drain(std::vector<Keystroke>& out);
  std::string pending_;
  bool discarding_ = false;  // inside an over-long sequence
  bool expect_report_ = false;
  std::optional<CursorReport> report_;
};

}  // namespace kx::platform
