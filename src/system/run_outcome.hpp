// SPDX-License-Identifier: MIT
// What a run of the built-in interpreter showed of failure: a message it
// wrote, a program that failed, one it did not find, a letter that is no
// drive. On a terminal the command runner says it in lines of its own
// after the launch.
#pragma once

#include <optional>
#include <string>

#include "platform/host.hpp"

namespace kx::system {

// A program of the command that ended by a signal or with a status other than 0.
struct FailedProgram {
  std::string name;  // as the command text names it, such as WCFILE.EXE
  int exit_status = 0;
  int signal_number = 0;  // not 0: ended by this signal
};

// The program `name` as it failed, or nothing when it ended with status 0.
std::optional<FailedProgram> FailedProgramOf(std::string name, const platform::LaunchResult& result);

// A program the interpreter looked for and did not find, and where it looked.
struct ProgramNotFound {
  std::string name;            // as the command text names it, such as MAKEQUES.EXE
  std::string dos_directory;   // C:\WC30
  std::string host_directory;  // /srv/bbs/WC30; empty when the directory is none
  bool along_path = false;     // PATH was searched after it
};

// What one run, or the runs of one launch, showed of failure.
struct RunOutcome {
  bool message_written = false;                 // the interpreter said what went wrong
  std::optional<FailedProgram> failed_program;  // the last one
  std::optional<ProgramNotFound> not_found;     // the last one
  std::optional<char> unmapped_drive;           // the first letter named that is no drive

  bool Failed() const { return message_written || failed_program.has_value(); }
  // The outcome of a run that came after this one.
  void Add(const RunOutcome& later) {
    message_written = message_written || later.message_written;
    if (later.failed_program) failed_program = later.failed_program;
    if (later.not_found) not_found = later.not_found;
    if (!unmapped_drive) unmapped_drive = later.unmapped_drive;
  }
};

}  // namespace kx::system
