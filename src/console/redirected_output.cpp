// SPDX-License-Identifier: MIT
#include "console/redirected_output.hpp"

namespace kx::console {

namespace {

// Redirected output waits for the next read, hand-over or end; a script that
// prints much between two reads still goes out in pieces of about this size.
constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

void RedirectedOutput::Text(std::string_view text) {
  // One pass over the text, runs between line ends appended whole: a search
  // for either of two characters would cost a call a character.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    AppendRun(text.substr(run_start, i - run_start));
    LineEnd();
    run_start = i + 1;
  }
  AppendRun(text.substr(run_start));
}

void RedirectedOutput::AppendRun(std::string_view run) {
  pending_ += run;
  column_ += static_cast<int>(run.size());
}

void RedirectedOutput::LineEnd() {
  pending_ += "\r\n";
  column_ = 1;
  FlushIfLarge();
}

void RedirectedOutput::Direct(std::string_view text) {
  pending_ += text;
  FlushIfLarge();
}

void RedirectedOutput::FlushIfLarge() {
  if (pending_.size() >= kBufferBytes) Flush();
}

void RedirectedOutput::Flush() {
  if (pending_.empty()) return;
  if (out_) out_->Write(pending_);
  pending_.clear();
}

}  // namespace kx::console
