// SPDX-License-Identifier: MIT
// The built-in command interpreter: carries out one command text the way
// the DOS interpreter would, on the host. Its drive and directory state
// lasts for the whole run, so each command starts where the last left off.
// interpreter.cpp holds the command table (splitting, built-ins, dispatch),
// program_lookup.cpp the search for a program, dosbox_run.cpp the run of a
// DOS program and shell_drop.cpp the operator's shell.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/directory_stamp.hpp"
#include "platform/host.hpp"
#include "system/drive_map.hpp"
#include "system/program_lookup.hpp"
#include "system/run_outcome.hpp"

namespace kx::system {

// Lends the terminal: called before anything reaches it (a message, a
// child), so the screen is handed over only when something will use it.
class TerminalLender {
 public:
  virtual ~TerminalLender() = default;
  virtual void HandOver() = 0;
};

// The program a command text names: its first word, blanks before it
// skipped, as the interpreter splits a command.
std::string_view ProgramName(std::string_view command);

class Interpreter {
 public:
  // `start_directory` is the program's starting directory on the host.
  // With `utf8_names`, a name that matches no host name as its code page 437
  // bytes is tried again as UTF-8. `standard_error` (may be null) takes the
  // program's own lines about a shell drop that starts without its set-up.
  Interpreter(DriveMap drives, const std::filesystem::path& start_directory, platform::Launcher& launcher,
              std::vector<std::string> environment, bool utf8_names = false,
              platform::StandardOutput* standard_error = nullptr);

  RunOutcome Execute(std::string_view command, TerminalLender& lender);

  std::filesystem::path CurrentHostDirectory() const;
  std::string CurrentDosDirectory() const;

 private:
  struct Words {
    std::string first;
    std::string rest;  // after the first word, leading blanks removed
  };

  void ExecuteCommand(std::string_view command, TerminalLender& lender);
  // Carries out `text` when it names a built-in command; false when it does not.
  bool RunBuiltin(std::string_view text, TerminalLender& lender);
  // A message that something went wrong.
  void Say(TerminalLender& lender, std::string_view text);
  // Text that is no failure (the current directory CD prints).
  void Print(TerminalLender& lender, std::string_view text);
  // Notes a program that ended by a signal or with a status other than 0.
  void NoteEnding(const std::string& name, const platform::LaunchResult& result);
  // The message of a launch that did not run.
  void SayNotRun(TerminalLender& lender, const platform::LaunchResult& result);
  // Takes an "X:" prefix off `path`: its drive, the current one without a
  // prefix, or nullopt (after the message) for a letter that is no drive.
  std::optional<char> TakeDrive(std::string_view& path, TerminalLender& lender);
  // "Invalid drive specification", for a letter that is no drive.
  void SayNoDrive(char letter, TerminalLender& lender);
  void ChangeDrive(char letter, TerminalLender& lender);
  void ChangeDirectory(std::string_view argument, TerminalLender& lender);
  void RunProgram(const Words& words, TerminalLender& lender);
  // The program `command_name` names, looked for in the directory it names,
  // else the current one and then along PATH; nullopt (after the message)
  // when there is none.
  std::optional<FoundProgram> FindProgram(const std::string& command_name, TerminalLender& lender);
  // A DOS program runs inside DOSBox, with the drive map mounted.
  void RunDosProgram(const std::filesystem::path& file, const std::string& arguments, TerminalLender& lender);
  // A host program as execvp finds it: a path (taken from the start
  // directory) when it has a slash, else the first runnable one along PATH.
  std::optional<std::filesystem::path> FindHostProgram(const std::string& name) const;
  void RunShell(TerminalLender& lender);
  void ClearScreen(TerminalLender& lender);
  // Makes the drive and directory that hold `host_directory` current; false
  // when no drive maps it.
  bool EnterLocation(const std::filesystem::path& host_directory);
  // The directory names of the drive's current directory.
  const std::vector<std::string>& NamesOf(char letter) const {
    return current_[static_cast<std::size_t>(letter - 'A')];
  }
  std::vector<std::string>& NamesOf(char letter) {
    return const_cast<std::vector<std::string>&>(std::as_const(*this).NamesOf(letter));
  }

  // A program found in the first directory its look-up searched: the next
  // look-up of the same name there takes it after one stat of the directory,
  // while its entries are as they were (the menu's utilities, launched again
  // and again from the home directory).
  struct Prepared {
    std::string directory;
    std::string name;
    platform::DirectoryStamp stamp;
    std::filesystem::path program;
    bool dos_program = false;
  };
  const Prepared* PreparedFor(const std::filesystem::path& directory, std::string_view name,
                              const std::optional<platform::DirectoryStamp>& stamp) const;

  DriveMap drives_;
  platform::Launcher& launcher_;
  platform::StandardOutput* standard_error_;
  std::vector<std::string> environment_;
  std::vector<std::filesystem::path> path_;  // PATH, taken from the start directory
  bool utf8_names_;
  std::string emulator_;  // a path (taken from the start directory) or a name to look up along PATH
  bool emulator_named_ = false;
  std::string shell_;  // $SHELL, a path (taken from the start directory) or a name to look up along PATH
  char drive_ = 'C';
  std::array<std::vector<std::string>, 26> current_;  // each drive's current directory
  std::vector<Prepared> prepared_;
  RunOutcome outcome_;  // of the command being carried out
};

}  // namespace kx::system
