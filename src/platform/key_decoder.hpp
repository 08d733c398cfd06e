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

  // While `count` cursor position reports are awaited, the next `count`
  // sequences CSI row;col R are taken as reports (otherwise they are F3
  // with a modifier, or nothing). Each report taken counts one down.
  void ExpectCursorReports(std::size_t count) { reports_expected_ = count; }
  // The reports taken since the last call, in the order they came.
  std::vector<CursorReport> TakeCursorReports() { return std::exchange(reports_, {}); }

 private:
  void Drain(std::vector<Keystroke>& out);
  std::string pending_;
  bool discarding_ = false;  // inside an over-long sequence
  std::size_t reports_expected_ = 0;
  std::vector<CursorReport> reports_;
};

}  // namespace kx::platform
