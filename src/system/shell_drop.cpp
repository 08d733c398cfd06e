// SPDX-License-Identifier: MIT
// The interpreter's shell drop: the operator's shell in the current
// directory, whose last directory becomes the current one when it ends.
#include "system/interpreter.hpp"

#include <string>

#include "platform/environment_entries.hpp"
#include "platform/visible_text.hpp"
#include "system/phrases.hpp"
#include "system/shell_drop_launch.hpp"

namespace kx::system {

namespace fs = std::filesystem;
using platform::EntryValue;

namespace {

constexpr std::string_view kFallbackShell = "/bin/sh";

}  // namespace

void Interpreter::RunShell(TerminalLender& lender) {
  std::string program(kFallbackShell);
  if (!shell_.empty()) {
    if (const auto found = FindHostProgram(shell_)) {
      program = found->string();
    } else {
      Say(lender, "SHELL=" + platform::VisibleText(EntryValue(environment_, "SHELL")) +
                      std::string(PhraseText(Phrase::NoSuchShell)) + std::string(kFallbackShell) +
                      std::string(PhraseText(Phrase::FallbackShellStarts)));
    }
  }
  const fs::path directory = CurrentHostDirectory();
  ShellDropLaunch shell(program, environment_, directory, launcher_);
  lender.HandOver();
  if (!shell.SetUpFailure().empty() && standard_error_) {
    standard_error_->Write(std::string(PhraseText(Phrase::ShellSetUpFailed)) + shell.SetUpFailure() +
                           std::string(PhraseText(Phrase::ShellStartsAsItIs)) + "\n");
  }
  const platform::LaunchResult result = launcher_.Run(shell.request());
  if (result.outcome != platform::LaunchResult::Outcome::Ran) {
    SayNotRun(lender, result);
    return;
  }
  // A directory that is gone, too long to enter or closed to this user
  // stays behind: the next launch starts where this one did.
  const auto final_directory = shell.FinalDirectory();
  if (final_directory && *final_directory != directory && launcher_.CanStartIn(final_directory->string())) {
    EnterLocation(*final_directory);
  }
}

}  // namespace kx::system
