// SPDX-License-Identifier: MIT
// The system calls the terminal session makes on the controlling terminal
// and on process groups, behind one small interface: the POSIX session's
// unit tests give it a fake.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <vector>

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
  // When the process `pid` started (clock ticks), while it can be read: an
  // ended leader until it is reaped.
  virtual std::optional<unsigned long long> StartTime(pid_t pid) = 0;
  // Whether any process (or thread) may have been made since `leader`:
  // one that made none left nothing behind, and what it left need not be
  // looked for in the process table.
  virtual bool ProcessesMadeSince(pid_t leader) = 0;
  // SIGTTIN to each thread that may be in a read (SignalThreadsThatMayRead)
  // of what a job whose leader started then left in orphaned groups of its
  // own making (OrphanedLeftoversSince), its own group's included: a reader
  // there that the group's signal did not reach (another thread took it; it
  // took a group of its own) is woken too; what reads nothing is left alone.
  virtual void WakeOrphanedLeftovers(unsigned long long leader_started) = 0;
  // Returns once no running process of `group`, nor of those woken above,
  // still has `sig` pending (a reader blocked in a read has been woken by
  // it), or after a short while.
  virtual void AwaitSignalTaken(pid_t group, int sig) = 0;
  virtual void DiscardInput() = 0;  // tcflush, TCIFLUSH
  virtual int WaitingBytes() = 0;   // FIONREAD
  // SIGTSTP at its default to the program's whole group: returns once the
  // program is continued (at once where the group is orphaned).
  virtual void StopOwnGroup() = 0;
  // The process groups of the program's ancestors in its session, the
  // nearest first, its own left out: the first is the job-control shell's
  // the program runs under; none when there is none (the program's group
  // is then orphaned). Shells further out are in it too: in a run started
  // from the shell drop of another, the outer one's login shell.
  virtual std::vector<pid_t> OuterGroups() = 0;
  // Dies by the signal: at its default, unblocked, raised.
  virtual void DieBy(int signal_number) = 0;
};

// The real calls on the terminal `fd`.
TerminalCalls& PosixTerminalCalls(int fd);

}  // namespace kx::platform
