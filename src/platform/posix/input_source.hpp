// SPDX-License-Identifier: MIT
// Keys or redirected bytes from one descriptor. The wait for them wakes for
// the host's signals too: a signal taken there is acted on, and the caller
// is told what it came to as an event.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/host.hpp"
#include "platform/posix/terminal.hpp"

namespace kx::platform {

// Keys (or redirected bytes) from one descriptor, with the host's signals.
class PosixInput : public ByteSource {
 public:
  // How the descriptor is shared with the children: not at all (the
  // program's own terminal), or as their standard input, where no byte the
  // program has not used may be taken from them.
  enum class Sharing { Own, Shared };

  PosixInput(int fd, PosixTerminal* terminal, Sharing sharing = Sharing::Own)
      : fd_(fd), terminal_(terminal), sharing_(sharing) {}

  InputEvent Next(int timeout_ms) override {
    if (sharing_ == Sharing::Shared) return NextShared(timeout_ms);
    return NextRead(timeout_ms, kReadChunkBytes);
  }

  // The terminal whose mode routes the signals (standard input has none of its own).
  void SetTerminal(PosixTerminal* terminal) { terminal_ = terminal; }

  // A shared regular file was read ahead: the offset goes back to the first
  // byte not handed out, for a child (or whoever reads after the program).
  void GiveBackReadAhead() override;

  bool HoldsReadAhead() const override { return ahead_at_ < ahead_.size(); }

 private:
  // A byte at a time: from a pipe, a read each; from a regular file, out of
  // a read ahead that can be given back.
  InputEvent NextShared(int timeout_ms);

  // Waits for a signal or the descriptor, then reads up to `most` bytes
  // (0: only a signal is looked for).
  InputEvent NextRead(int timeout_ms, std::size_t most);

  int fd_;
  PosixTerminal* terminal_;
  Sharing sharing_;
  std::optional<bool> seekable_;  // a regular file, which may be read ahead
  std::string ahead_;             // its bytes read ahead
  std::size_t ahead_at_ = 0;
};

}  // namespace kx::platform
