// SPDX-License-Identifier: MIT
// The cursor position questions (DSR 6) sent to one terminal and not yet
// answered, and how long their answers may still take. Shift, Alt and
// Ctrl+F3 send the same bytes as an answer (CSI 1;m R), so a sequence of
// that shape is an answer only while a question is outstanding. The count
// lives as long as the terminal's session, across every wait: an answer
// that comes after its wait ran out is still known for what it is, and is
// never taken for a key.
//
// Pure: the time is given to it (the overloads without it read the
// monotonic clock).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

namespace kx::platform {

class CursorQuestions {
 public:
  using Clock = std::chrono::steady_clock;

  // The first question of a run waits up to this long: a terminal that
  // answers nothing in that time is taken as one that never answers. A
  // person reaching a launch from the first screen takes longer anyway.
  static constexpr int kFirstWaitMs = 2000;
  // Later ones wait a few times the slowest round trip seen on this
  // terminal (a slow link answers late, not never), within these bounds:
  // the least covers a busy machine's terminal emulator, the most a link
  // that is merely slow rather than gone.
  static constexpr int kRoundTripsToWait = 3;
  static constexpr int kLeastWaitMs = 250;
  static constexpr int kMostWaitMs = 30000;

  // Bytes written whole to the terminal: each question among them counts.
  void Sent(std::string_view bytes, Clock::time_point now);
  void Sent(std::string_view bytes) { Sent(bytes, Clock::now()); }
  // An answer came: it answers the oldest question still outstanding (a
  // terminal answers in order). One with none outstanding is no answer;
  // one later than kMostWaitMs says nothing of the terminal's speed.
  void Answered(Clock::time_point now);
  void Answered() { Answered(Clock::now()); }
  // A wait for the outstanding questions ran out before they were answered.
  void WaitRanOut();
  // A wait for the outstanding questions starts: the one after a wait that
  // ran out gets one more round, measured from now, on a terminal that has
  // answered before. Such a terminal answers late rather than never (a link
  // slower for a moment, an answer queued behind what a child wrote), and
  // this wait is the last before the terminal goes to someone else.
  void WaitStarts(Clock::time_point now);
  void WaitStarts() { WaitStarts(Clock::now()); }

  std::size_t outstanding() const { return sent_.size(); }
  // Whether asking now can bring an answer: the terminal is not silent,
  // and no question it was given up on is still outstanding (its answer
  // would come first). A late answer makes asking worth it again.
  bool MayAsk() const { return !overdue_; }
  // No answer has ever come, and a wait for one ran out.
  bool Silent() const { return overdue_ && !answered_once_; }

  // How much longer the newest question may take, from `now`: 0 when none
  // is outstanding or its time is over. Measured from when it was sent, so
  // keys typed meanwhile do not make the wait longer; after a wait for it
  // ran out, from the start of its one more round, if it has one.
  int WaitLeftMs(Clock::time_point now) const;
  int WaitLeftMs() const { return WaitLeftMs(Clock::now()); }
  // How much longer the newest question may take at the most, from `now`:
  // up to kMostWaitMs from when it was sent, on a terminal that has
  // answered before (0 on one that never has).
  int LongestWaitLeftMs(Clock::time_point now) const;
  int LongestWaitLeftMs() const { return LongestWaitLeftMs(Clock::now()); }
  // The longest a question asked now would be waited for.
  int WaitLimitMs() const;
  // The slowest round trip seen, in milliseconds (0 before any answer).
  int SlowestRoundTripMs() const;

 private:
  std::deque<Clock::time_point> sent_;  // the outstanding questions, oldest first
  Clock::duration slowest_{};
  bool answered_once_ = false;
  bool overdue_ = false;                            // a wait ran out with these questions outstanding
  std::optional<Clock::time_point> one_more_from_;  // the start of their one more round
  bool one_more_over_ = false;                      // and it ran out too
};

}  // namespace kx::platform
