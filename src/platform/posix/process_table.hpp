// SPDX-License-Identifier: MIT
// What the system's process table (/proc) tells about other processes:
// a parent, and whether a process group still has members.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace kx::platform {

// The parent of `pid`, -1 where it cannot be read.
pid_t ParentOf(pid_t pid);

// Whether a live process other than `leader` is in `group` (zombies do not
// count); nullopt where the system has no process table to read.
std::optional<bool> GroupHasOthers(pid_t group, pid_t leader);

// The process groups of the caller's session, other than its own, that
// hold a live process started no earlier than `since` (what a process run
// from then on left in groups of their own, such as a shell's jobs).
std::vector<pid_t> GroupsStartedSince(pid_t since);

// When `pid` started, in clock ticks after the boot; nullopt where it
// cannot be read.
std::optional<unsigned long long> StartTimeOf(pid_t pid);

// What a job whose leader started at `leader_started` left behind on its
// own: the live processes of the caller's session in groups other than its
// own and `outside`, each of whose members started no earlier than the
// leader, and which are orphaned (no member has a parent in another group
// of the session), so that no shell will stop or continue them. A signal
// that stops a job does nothing to them but wake a read of the terminal,
// which then fails. A group with a member started within one of `windows`
// (clock ticks, from and until: while the program was stopped and the
// operator's shell had the terminal) is the operator's, and left out too.
struct TickWindow {
  unsigned long long from;
  unsigned long long until;
};
std::vector<pid_t> OrphanedLeftoversSince(unsigned long long leader_started, const std::vector<pid_t>& outside,
                                          const std::vector<TickWindow>& windows = {});

// The last process id the system gave (to a process or a thread), where it
// can be read: ids are given in turn, so a job's leader that is still the
// last one made nothing.
std::optional<pid_t> LastPidGiven();

// The clock the process table's start times are counted in, now.
unsigned long long BootTicksNow();

// `sig` to each thread of `pid` that may be in a read of the terminal
// `terminal` (a device number); whether there was one. That is a thread
// that sleeps where such a read waits for keys (its wchan is wait_woken,
// which a few other waits share: a signal at its default in an orphaned
// group only interrupts them, and they go on) or for another reader's hold
// on the read (n_tty_read: it would read once that one's read has ended),
// and a thread that runs while `pid` holds the terminal open: a change of
// the terminal's settings (its utility's last act may be one) wakes every
// reader, and on a busy machine one may not have gone back to its wait
// yet. A signal to a process or group is taken by one thread only, which
// may not be the one in the read.
bool SignalThreadsThatMayRead(pid_t pid, int sig, dev_t terminal);

// Whether `pid` holds `terminal` open, as itself or as /dev/tty.
bool HoldsTerminalOpen(pid_t pid, dev_t terminal);

// The device a terminal's descriptor stands for: for one of /dev/tty, the
// terminal behind it; 0 where it cannot be told.
dev_t TerminalDeviceOf(int fd);

// Whether a thread of `pid` that is not stopped has `sig` pending and not
// blocked.
bool ProcessHasSignalPending(pid_t pid, int sig);

// Whether a live process of `group` that is not stopped still has `sig`
// pending and not blocked, so that it is about to take it; false where
// nothing can be read.
bool GroupHasSignalPending(pid_t group, int sig);

// Whether the text of a /proc/PID/status shows `sig` pending (for the
// thread or its whole process) and not blocked.
bool SignalAwaitsTaking(std::string_view status, int sig);

}  // namespace kx::platform
