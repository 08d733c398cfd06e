// SPDX-License-Identifier: MIT
#include "system/command_runner.hpp"

#include "platform/environment_entries.hpp"
#include "platform/failure.hpp"
#include "system/phrases.hpp"

namespace kx::system {

using platform::FailureCode;
using platform::LaunchResult;

// The screen and terminal are handed over only when something will use
// them; whatever was handed over is taken back at the end of the run. The
// mode table's rows do the steps: the terminal's session walks them, or,
// without a terminal, the walk of its own.
class CommandRunner::Session : public ChildSession {
 public:
  Session(platform::Terminal* terminal, platform::TerminalSession& without_terminal)
      : terminal_(terminal), without_terminal_(without_terminal) {}

  void HandOver() override {
    if (handed_over_) return;
    handed_over_ = true;
    if (terminal_) {
      terminal_->HandOver();
    } else {
      without_terminal_.Fire(platform::TerminalEvent::HandOver);
    }
  }

  void TakeBack() {
    if (!handed_over_) return;
    handed_over_ = false;
    if (terminal_) {
      terminal_->TakeBack();
    } else {
      without_terminal_.Fire(platform::TerminalEvent::ChildExited);
    }
  }

 private:
  platform::Terminal* terminal_;
  platform::TerminalSession& without_terminal_;
  bool handed_over_ = false;
};

CommandRunner::CommandRunner(console::TextConsole& console, console::Keyboard& keyboard, platform::Host& host,
                             Interpreter& interpreter, platform::TerminalSession& without_terminal)
    : console_(console),
      keyboard_(keyboard),
      host_(host),
      interpreter_(interpreter),
      without_terminal_(without_terminal) {}

RunOutcome CommandRunner::Run(std::string_view command, Where where) {
  platform::ServiceCall call(where);
  if (command.size() > kMaxCommandLength) throw platform::Failure(FailureCode::IllegalFunctionCall);

  const std::vector<std::string>& environment = host_.environment->Entries();
  Session session(host_.terminal, without_terminal_);
  LaunchResult result;
  RunOutcome outcome;
  // Only an entry spelled exactly COMSPEC= names another interpreter.
  if (const auto comspec = platform::FindValue(environment, "COMSPEC")) {
    platform::LaunchRequest request;
    request.program = std::string(*comspec);
    if (!command.empty()) request.args = {"/C", std::string(command)};
    request.directory = interpreter_.CurrentHostDirectory().string();
    request.environment = environment;
    session.HandOver();
    result = host_.launcher->Run(request);
    // Another interpreter's messages are not known; its status is the command's.
    outcome.failed_program = FailedProgramOf(std::string(ProgramName(command)), result);
  } else {
    outcome = interpreter_.Execute(command, session);
  }
  if (const auto no87 = platform::No87Text(environment)) {
    session.HandOver();
    host_.launcher->WriteAsChild(*no87 + "\r\n");
  }
  session.TakeBack();

  switch (result.outcome) {
    case LaunchResult::Outcome::Ran: return outcome;
    case LaunchResult::Outcome::NoMemory: throw platform::Failure(FailureCode::OutOfMemory);
    default: throw platform::Failure(FailureCode::IllegalFunctionCall);
  }
}

void CommandRunner::PauseIfFailed(const RunOutcome& outcome) {
  // Redirected streams get exactly the bytes they always had.
  if (!outcome.Failed() || !host_.terminal || !host_.stdin_is_terminal || !host_.stdout_is_terminal) return;
  // An end signal is pending (it went to the utility too): there is no menu
  // to return to.
  if (const int signal_number = host_.launcher->PendingEndSignal()) throw platform::SignalEnd{signal_number};
  if (console_.col() != 1) console_.WriteDirect("\r\n");
  // Each line is a row of its own: what the screen held on it before goes.
  const auto write_row = [this](std::string_view text) {
    console_.WriteDirect(text);
    const int rest = console_.screen().cols() + 1 - console_.col();
    if (rest > 0) console_.WriteDirect(std::string(static_cast<std::size_t>(rest), ' '));
  };
  if (const auto& program = outcome.failed_program) {
    std::string line = program->name;
    if (program->signal_number != 0) {
      line += std::string(PhraseText(Phrase::EndedBySignal)) + std::to_string(program->signal_number) + " (" +
              platform::SignalDescription(program->signal_number) + ")";
    } else {
      line += std::string(PhraseText(Phrase::EndedWithStatus)) + std::to_string(program->exit_status);
    }
    write_row(line);
    console_.WriteDirect("\r\n");
  }
  write_row(PhraseText(Phrase::ReturnToMenu));
  keyboard_.KeyWait();
}

}  // namespace kx::system
