// SPDX-License-Identifier: MIT
// The system calls the terminal session makes on the controlling terminal
// and on process groups, behind one small interface: the POSIX session's
// unit tests give it a fake.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>

namespace kx::platform {

class TerminalCalls {
 public:
  virtual ~TerminalCalls() = default;
  virtual std::optional<termios> Settings() = 0;       // tcgetattr
  virtual void Apply(const termios& settings) = 0;     // tcsetattr, TCSANOW
  virtual pid_t Foreground() = 0;                      // tcgetpgrp
  virtual void GiveForeground(pid_t group) = 0;        // tcsetpgrp, SIGTTOU ignored meanwhile
  virtual pid_t OwnGroup() = 0;                        // getpgrp
  virtual void SignalGroup(pid_t group, int sig) = 0;  // kill(-group)
  virtual void DiscardInput() = 0;                     // tcflush, TCIFLUSH
  virtual int WaitingBytes() = 0;                      // FIONREAD
  // SIGTSTP at its default to the program's whole group: returns once the
  // program is continued (at once where the group is orphaned).
  virtual void StopOwnGroup() = 0;
  // The group of the job-control shell the program runs under; -1 when
  // there is none (the program's group is then orphaned).
  virtual pid_t OperatorGroup() = 0;
  // Dies by the signal: at its default, unblocked, raised.
  virtual void DieBy(int signal_number) = 0;
};

// The real calls on the terminal `fd`.
TerminalCalls& PosixTerminalCalls(int fd);

}  // namespace kx::platform
