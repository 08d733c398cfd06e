// SPDX-License-Identifier: MIT
// A stand-in for a job-control shell, run in the pseudo-terminal's child.
#pragma once

namespace kx::e2e {

// What the stand-in does when its job stops.
enum class OnStop {
  Fg,                // says so, waits a moment, and continues it as `fg` does
  FgInLineMode,      // the same, with its own line mode put back first, as bash does
  KillThenContinue,  // `kill %1`: SIGTERM and SIGCONT, the terminal kept; a second stop is said and killed
  ReadInputThenFg,   // reads what comes in for a second, as a shell at its prompt does, then `fg`
  FgWhenTold,        // says so, and continues it as `fg` does once the stand-in gets SIGUSR1; stays after the job
};

// Runs the program one level down as a job-control shell runs a job: in its
// own process group, in the terminal's foreground. Each time the job stops
// (its leader, then every process of its group, for up to ten seconds),
// it takes the terminal back and prints one line,
//   "\r\n[job stopped, line mode]\r\n"  (the terminal in a line mode with echo)
//   "\r\n[job stopped, raw]\r\n"        (anything else),
// waits a moment, gives the terminal back, continues the job as `fg` does
// and prints "[job continued]\r\n". It ends with the job's status (128 +
// the signal for a job killed by one). An operator types fg once for each
// stop, so a job must stop once a Ctrl+Z; a test counts these lines.
void RunAsJob();

// The same with another answer to a stop. ReadInputThenFg prints, after
// the stop's line, "[shell read nothing]\r\n" or "[shell read BYTES]\r\n"
// (control bytes as \xNN): what the terminal gave the shell while the job
// was stopped. KillThenContinue prints
// "\r\n[job stopped, killed]\r\n" at the first stop and
// "\r\n[job stopped again]\r\n" (and kills the job) at any later one.
// FgWhenTold waits for SIGUSR1 before each `fg`, so that a test can act on
// the stopped job first; when the job ends it prints "[job ended N]\r\n" (N
// as a shell's $?) and stays, as an operator's shell does, until it is killed.
void RunAsJobThat(OnStop on_stop);

}  // namespace kx::e2e
