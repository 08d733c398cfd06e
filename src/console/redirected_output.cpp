// SPDX-License-Identifier: MIT
#include "console/redirected_output.hpp"

namespace kx::console {

namespace {

// Redirected output waits for the next read, hand-over or end; a script that
// prints much between two reads still goes out in pieces of about this size.
constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

void RedirectedOutput::Byte(std::uint8_t code) {
  pending_ += static_cast<char>(code);
  ++column_;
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
