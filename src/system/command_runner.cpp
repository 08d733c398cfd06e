// SPDX-License-Identifier: MIT
#include "system/command_runner.hpp"

#include "platform/environment_entries.hpp"
#include "platform/escape_sequences.hpp"
#include "platform/failure.hpp"
#include "platform/visible_text.hpp"
#include "system/phrases.hpp"

namespace kx::system {

using platform::FailureCode;
using platform::LaunchResult;

// The terminal lent for one run: the screen and terminal are handed over
// only when something will use them; whatever was handed over is taken
// back at the end of the run. The mode table's rows do the steps: the
// terminal's session walks them, or, without a terminal, the walk of its
// own.
class CommandRunner::LenderForRun : public TerminalLender {
 public:
  // Where the child leaves the cursor is asked for only when the next
  // screen goes on from there: one that clears moves absolutely anyway.
  LenderForRun(platform::Terminal* terminal, platform::TerminalSession& without_terminal, TextConsoleSteps& steps,
               TextConsoleSteps::PositionWanted wanted)
      : terminal_(terminal), without_terminal_(without_terminal), steps_(steps) {
    steps_.WantPosition(wanted);
  }
  ~LenderForRun() override { steps_.WantPosition(TextConsoleSteps::PositionWanted::Always); }
  LenderForRun(const LenderForRun&) = delete;
  LenderForRun& operator=(const LenderForRun&) = delete;

  void HandOver() override {
    if (handed_over_) return;
    handed_over_ = true;
    if (terminal_) {
      terminal_->HandOver();
    } else {
      without_terminal_.Fire(platform::TerminalEvent::HandOver);
    }
  }

  // `failed`: the run failed without a child's end to say so (a message
  // of the interpreter's own); a child's end has been told already.
  void TakeBack(bool failed) {
    if (!handed_over_) return;
    handed_over_ = false;
    if (failed) steps_.ChildEndSeen(true);
    if (terminal_) {
      terminal_->TakeBack();
    } else {
      without_terminal_.Fire(platform::TerminalEvent::ChildExited);
    }
  }

 private:
  platform::Terminal* terminal_;
  platform::TerminalSession& without_terminal_;
  TextConsoleSteps& steps_;
  bool handed_over_ = false;
};

CommandRunner::CommandRunner(console::TextConsole& console, console::Keyboard& keyboard, platform::Host& host,
                             Interpreter& interpreter, TextConsoleSteps& console_steps,
                             platform::TerminalSession& without_terminal)
    : console_(console),
      keyboard_(keyboard),
      host_(host),
      interpreter_(interpreter),
      console_steps_(console_steps),
      without_terminal_(without_terminal) {}

RunOutcome CommandRunner::Run(std::string_view command, NextScreen next, Where where) {
  return RunCommand(command, next, nullptr, where);
}

void CommandRunner::RunInLaunch(std::string_view command, RunOutcome& launch, Where where) {
  launch.Add(RunCommand(command, NextScreen::GoesOnWhereLeft, &launch, where));
}

RunOutcome CommandRunner::RunCommand(std::string_view command, NextScreen next, const RunOutcome* launch, Where where) {
  platform::ServiceCall call(where);
  if (command.size() > kMaxCommandLength) throw platform::Failure(FailureCode::IllegalFunctionCall);

  const std::vector<std::string>& environment = host_.environment->Entries();
  using Wanted = TextConsoleSteps::PositionWanted;
  Wanted wanted = Wanted::Never;
  if (next == NextScreen::GoesOnWhereLeft) {
    wanted = launch == nullptr || launch->Failed() ? Wanted::Always : Wanted::IfChildFails;
  }
  LenderForRun lender(host_.terminal, without_terminal_, console_steps_, wanted);
  LaunchResult result;
  RunOutcome outcome;
  // Only an entry spelled exactly COMSPEC= names another interpreter.
  if (const auto comspec = platform::FindValue(environment, "COMSPEC")) {
    platform::LaunchRequest request;
    request.program = std::string(*comspec);
    if (!command.empty()) request.args = {"/C", std::string(command)};
    request.directory = interpreter_.CurrentHostDirectory().string();
    request.environment = environment;
    lender.HandOver();
    result = host_.launcher->Run(request);
    // Another interpreter's messages are not known; its status is the command's.
    outcome.failed_program = FailedProgramOf(std::string(ProgramName(command)), result);
    if (result.outcome == LaunchResult::Outcome::DirectoryNotEntered) {
      // Said as such: the interpreter is there, its directory is not.
      host_.launcher->WriteAsChild(interpreter_.CurrentDosDirectory() +
                                   std::string(PhraseText(Phrase::DirectoryNotEntered)) +
                                   platform::ErrorDescription(result.error_number) + "\r\n");
      outcome.message_written = true;
      result.outcome = LaunchResult::Outcome::Ran;
    }
  } else {
    outcome = interpreter_.Execute(command, lender);
  }
  if (const auto no87 = platform::No87Text(environment)) {
    lender.HandOver();
    host_.launcher->WriteAsChild(*no87 + "\r\n");
  }
  lender.TakeBack(outcome.Failed() || result.outcome != LaunchResult::Outcome::Ran);

  switch (result.outcome) {
    case LaunchResult::Outcome::Ran: return outcome;
    case LaunchResult::Outcome::NoMemory: throw platform::Failure(FailureCode::OutOfMemory);
    default: throw platform::Failure(FailureCode::IllegalFunctionCall);
  }
}

std::vector<std::string> CommandRunner::FailureLines(const RunOutcome& outcome) {
  std::vector<std::string> lines;
  // What the interpreter's message leaves out: the drive's mapping, then
  // where the program was looked for.
  if (const auto letter = outcome.unmapped_drive) {
    lines.push_back(std::string{*letter} + std::string(PhraseText(Phrase::NotADriveHere)) + *letter +
                    std::string(PhraseText(Phrase::NamesTheDirectoryForIt)));
  }
  if (const auto& missing = outcome.not_found) {
    std::string line = platform::VisibleText(missing->name) + std::string(PhraseText(Phrase::WasNotFoundIn)) +
                       platform::VisibleText(missing->dos_directory);
    if (!missing->host_directory.empty()) line += " (" + platform::VisibleText(missing->host_directory) + ")";
    if (missing->along_path) line += PhraseText(Phrase::OrAlongPath);
    lines.push_back(std::move(line));
  }
  if (const auto& program = outcome.failed_program) {
    std::string line = platform::VisibleText(program->name);
    if (program->signal_number != 0) {
      line += std::string(PhraseText(Phrase::EndedBySignal)) + std::to_string(program->signal_number) + " (" +
              platform::SignalDescription(program->signal_number) + ")";
    } else {
      line += std::string(PhraseText(Phrase::EndedWithStatus)) + std::to_string(program->exit_status);
    }
    lines.push_back(std::move(line));
  }
  lines.emplace_back(PhraseText(Phrase::ReturnToMenu));
  return lines;
}

void CommandRunner::PauseIfFailed(const RunOutcome& outcome) {
  // Redirected streams get exactly the bytes they always had.
  if (!outcome.Failed() || !host_.terminal || !host_.stdin_is_terminal || !host_.stdout_is_terminal) return;
  // An end signal is pending (it went to the utility too): there is no menu
  // to return to.
  if (const int signal_number = host_.launcher->PendingEndSignal()) throw platform::SignalEnd{signal_number};
  const std::vector<std::string> lines = FailureLines(outcome);
  if (console_.cursor_lost()) {
    // The terminal did not say where the child left the cursor: the lines go
    // on from there, each row cleared to its end, below whatever was written.
    std::string out = "\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += "\r\n";
      out += lines[i];
      out += platform::escape::kEraseToRowEnd;
    }
    host_.terminal->Write(out);
  } else {
    if (console_.col() != 1) console_.WriteDirect("\r\n");
    // Each line is a row of its own: what the screen held on it before goes.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) console_.WriteDirect("\r\n");
      console_.WriteDirect(lines[i]);
      const int rest = console_.screen().cols() + 1 - console_.col();
      if (rest > 0) console_.WriteDirect(std::string(static_cast<std::size_t>(rest), ' '));
    }
  }
  keyboard_.KeyWaitOverChildText();
}

}  // namespace kx::system
