// SPDX-License-Identifier: MIT
// The real host: the controlling terminal, standard input and output, the
// signals, children, the clock and the environment, on POSIX.
#pragma once

#include <memory>

#include "platform/host.hpp"

namespace kx::platform {

// Opens each closed descriptor of 0, 1 and 2 on /dev/null, so that nothing
// the program opens later lands there: a closed standard input reads as
// ended, a closed standard output as redirected. Call it first.
void OpenClosedStandardDescriptors();

// Writes `text` to standard output before any run (the usage, the
// version), a closed pipe a failure like any other: 0 when all of it was
// written, else the failed write's errno.
int WriteStandardOutput(std::string_view text);

class PosixHost {
 public:
  PosixHost();
  ~PosixHost();
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  Host& host() { return host_; }
  // The screen would be painted on a terminal that names itself "dumb":
  // one without cursor movement or colours.
  bool ScreenCannotBeDrawn() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  Host host_;
};

}  // namespace kx::platform
