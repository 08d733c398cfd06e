// SPDX-License-Identifier: MIT
// The real host: the controlling terminal, standard input and output, the
// signals, children, the clock and the environment, on POSIX.
#pragma once

#include <memory>

#include "platform/host.hpp"

namespace kx::platform {

// The assembly of the real host: its parts made and wired together.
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
