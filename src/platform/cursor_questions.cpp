// SPDX-License-Identifier: MIT
#include "platform/cursor_questions.hpp"

#include <algorithm>

#include "platform/escape_sequences.hpp"

namespace kx::platform {

namespace {

using Ms = std::chrono::milliseconds;

int WholeMs(CursorQuestions::Clock::duration d) { return static_cast<int>(std::chrono::ceil<Ms>(d).count()); }

}  // namespace

void CursorQuestions::Sent(std::string_view bytes, Clock::time_point now) {
  const std::string_view question = escape::kCursorPositionRequest;
  for (std::size_t at = bytes.find(question); at != std::string_view::npos;
       at = bytes.find(question, at + question.size())) {
    sent_.push_back(now);
  }
}

void CursorQuestions::Answered(Clock::time_point now) {
  if (sent_.empty()) return;
  const Clock::duration round_trip = now - sent_.front();
  sent_.pop_front();
  if (sent_.empty()) {
    overdue_ = false;
    one_more_from_.reset();
    one_more_over_ = false;
  }
  // Later than any wait would last, it is more likely a key of the same
  // shape (Shift+F3 on a terminal that never answers) than an answer: it
  // says nothing of how fast this terminal answers, or whether it does.
  if (round_trip > Ms(kMostWaitMs)) return;
  slowest_ = std::max(slowest_, round_trip);
  answered_once_ = true;
}

void CursorQuestions::WaitRanOut() {
  if (sent_.empty()) return;
  if (one_more_from_) one_more_over_ = true;
  overdue_ = true;
}

void CursorQuestions::WaitStarts(Clock::time_point now) {
  if (overdue_ && answered_once_ && !one_more_from_) one_more_from_ = now;
}

int CursorQuestions::WaitLimitMs() const {
  if (!answered_once_) return kFirstWaitMs;
  // An answer that came hours late must not overflow the product.
  const int slowest_ms = std::min(SlowestRoundTripMs(), kMostWaitMs);
  return std::clamp(kRoundTripsToWait * slowest_ms, kLeastWaitMs, kMostWaitMs);
}

int CursorQuestions::WaitLeftMs(Clock::time_point now) const {
  if (sent_.empty()) return 0;
  // Given up on twice is given up on, until the late answer comes.
  if (overdue_ && (!one_more_from_ || one_more_over_)) return 0;
  const Clock::time_point deadline = (overdue_ ? *one_more_from_ : sent_.back()) + Ms(WaitLimitMs());
  return deadline > now ? WholeMs(deadline - now) : 0;
}

int CursorQuestions::LongestWaitLeftMs(Clock::time_point now) const {
  if (sent_.empty() || !answered_once_) return 0;
  const Clock::time_point deadline = sent_.back() + Ms(kMostWaitMs);
  return deadline > now ? WholeMs(deadline - now) : 0;
}

int CursorQuestions::SlowestRoundTripMs() const { return WholeMs(slowest_); }

}  // namespace kx::platform
