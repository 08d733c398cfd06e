// The host's signals, kept as pending flags, with a pipe that wakes the
// input sources and the launcher, which wait on it beside their own
// descriptors.
#pragma once

#include <string_view>

namespace kx::platform {

// Installs the handlers: SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGTSTP and
// SIGCONT are queued; crash signals put the terminal back and kill.
void InstallSignalHandlers();
// The descriptor that becomes readable when a signal is queued.
int SignalPipe();
// Takes the next queued signal, or 0 when none is waiting.
int TakeQueuedSignal();
// SIGTERM or SIGHUP when one is pending (it stays pending), else 0.
int PendingEndSignal();
// Whether any signal is pending, without a system call.
bool SignalsPending();
// Empties the wake-up pipe without taking a signal (a wait that is not for
// signals), and fills it again for the signals still pending.
void DrainWakeUps();
void WakeIfPending();

// Writes all of `bytes` to a descriptor that may block (standard output is
// shared with the children, so it stays as it was opened). Failed writes are
// ignored; a pending SIGTERM or SIGHUP, which interrupts a blocked write,
// gives the rest up.
void WriteAll(int fd, std::string_view bytes);
// Queues a signal again (one taken but left for later).
void QueueSignal(int signal_number);
// The child being waited for (0: none); a crash hangs it up rather than
// leaving it behind.
void SetRunningChild(int pid);
// Handles SIGTSTP again after the default was used to stop.
void ReinstallStopHandler();

}  // namespace kx::platform
