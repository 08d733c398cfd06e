// The host's signals, turned into bytes on a pipe that the input sources
// and the launcher wait on beside their own descriptors.
#pragma once

namespace kx::platform {

// Installs the handlers: SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGTSTP and
// SIGCONT are queued; crash signals put the terminal back and kill.
void InstallSignalHandlers();
// The descriptor that becomes readable when a signal is queued.
int SignalPipe();
// Takes the next queued signal, or 0 when none is waiting.
int TakeQueuedSignal();
// Queues a signal again (one taken but left for later).
void QueueSignal(int signal_number);
// The child being waited for (0: none); a crash hangs it up rather than
// leaving it behind.
void SetRunningChild(int pid);
// Handles SIGTSTP again after the default was used to stop.
void ReinstallStopHandler();

}  // namespace kx::platform
