// SPDX-License-Identifier: MIT
#include "console/redirected_output.hpp"

namespace kx::console {

namespace {

// Redirected output waits for the next read, hand-over or end; a script that
// prints much between two reads still goes out in pieces of about this size.
constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

void RedirectedOutput::Text(std::string_view text) {
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view run = text.substr(0, end);
    pending_ += run;
    column_ += static_cast<int>(run.size());
    if (end == std::string_view::npos) return;
    LineEnd();
    text.remove_prefix(end + 1);
  }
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
