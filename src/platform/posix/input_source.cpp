// SPDX-License-Identifier: MIT
#include "platform/posix/input_source.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/posix/signals.hpp"

namespace kx::platform {

void PosixInput::GiveBackReadAhead() {
  const std::size_t unused = ahead_.size() - ahead_at_;
  if (unused > 0) ::lseek(fd_, -static_cast<off_t>(unused), SEEK_CUR);
  ahead_.clear();
  ahead_at_ = 0;
}

InputEvent PosixInput::NextShared(int timeout_ms) {
  if (ahead_at_ < ahead_.size() && !SignalsPending()) {
    return InputEvent{InputEvent::Kind::Bytes, std::string(1, ahead_[ahead_at_++]), 0};
  }
  if (ahead_at_ < ahead_.size()) return NextRead(0, 0);  // only the signal
  if (!seekable_) {
    struct stat info {};
    seekable_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  }
  InputEvent event = NextRead(timeout_ms, *seekable_ ? kReadChunkBytes : 1);
  if (event.kind == InputEvent::Kind::Bytes && event.bytes.size() > 1) {
    ahead_ = std::move(event.bytes);
    ahead_at_ = 1;
    event.bytes = ahead_.substr(0, 1);
  }
  return event;
}

InputEvent PosixInput::NextRead(int timeout_ms, std::size_t most) {
  // A signal left for the wait for the child (during a hand-over) is not
  // looked at again in this read: it would wake every poll at once.
  bool watch_signals = true;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {SignalPipe(), POLLIN, 0}};
    pollfd* first = most > 0 ? &fds[0] : &fds[1];
    nfds_t count = 0;
    if (most > 0) ++count;
    if (watch_signals) ++count;
    if (count == 0) return InputEvent{InputEvent::Kind::Timeout, {}, 0};
    const int ready = ::poll(first, count, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;  // the signal is now in the pipe
    if (ready <= 0) return InputEvent{InputEvent::Kind::Timeout, {}, 0};
    if (watch_signals && (fds[1].revents & POLLIN)) {
      if (const int signal_number = TakeQueuedSignal(); signal_number != 0) {
        PosixTerminalControl* control = terminal_ ? &terminal_->control() : nullptr;
        switch (ActOnSignal(signal_number, Waiter::Prompt, control, TerminalMode::Raw)) {
          case SignalVerdict::BreakKey: return InputEvent{InputEvent::Kind::Interrupt, {}, 0};
          case SignalVerdict::End: return InputEvent{InputEvent::Kind::Terminate, {}, signal_number};
          case SignalVerdict::WindowChanged: return InputEvent{InputEvent::Kind::WindowChanged, {}, 0};
          case SignalVerdict::LeftForTheChildWait: watch_signals = false; break;
          default: break;
        }
        continue;
      }
      if (most == 0) return InputEvent{InputEvent::Kind::Timeout, {}, 0};
    }
    if (most > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[kReadChunkBytes];
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, most));
      if (n > 0) {
        std::string bytes(buffer, static_cast<std::size_t>(n));
        if (terminal_ && sharing_ == Sharing::Own) terminal_->control().UndoLineModeOnTypeAhead(bytes);
        return InputEvent{InputEvent::Kind::Bytes, std::move(bytes), 0};
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return InputEvent{InputEvent::Kind::EndOfInput, {}, 0};
    }
  }
}

}  // namespace kx::platform
