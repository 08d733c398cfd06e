// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "platform/host.hpp"

namespace kx::platform {

// Standard output or standard error. A write that fails is counted whole
// (the loop stops at the failure), and the run goes on.
class PosixStream : public StandardOutput {
 public:
  explicit PosixStream(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  WriteTally Tally() const override { return tally_; }

 private:
  int fd_;
  WriteTally tally_;
};

// Writes `text` to standard output before any run (the usage, the
// version), a closed pipe a failure like any other: 0 when all of it was
// written, else the failed write's errno.
int WriteStandardOutput(std::string_view text);

}  // namespace kx::platform
