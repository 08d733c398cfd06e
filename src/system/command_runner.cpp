#include "system/command_runner.hpp"

#include "platform/failure.hpp"
#include "system/messages.hpp"

namespace kx::system {

using platform::LaunchResult;

std::optional<std::string> No87Text(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    if (entry.compare(0, 5, "NO87=") != 0) continue;
    const std::size_t start = entry.find_first_not_of(' ', 5);
    if (start == std::string::npos) return std::nullopt;
    return entry.substr(start);
  }
  return std::nullopt;
}

// The screen and terminal are handed over only when something will use
// them; whatever was handed over is taken back at the end of the run. The
// terminal's session does the steps; without a terminal only the console's
// own remain.
class CommandRunner::Session : public ChildSession {
 public:
  Session(console::TextConsole& console, platform::Host& host)
      : console_(console), terminal_(host.terminal), stdin_(host.stdin_input) {}

  void HandOver() override {
    if (handed_over_) return;
    handed_over_ = true;
    if (terminal_) {
      terminal_->HandOver();
      return;
    }
    console_.HandOver();
    if (stdin_) stdin_->GiveBackReadAhead();
  }

  void TakeBack() {
    if (!handed_over_) return;
    handed_over_ = false;
    if (terminal_) {
      terminal_->TakeBack();
      return;
    }
    console_.ForgetTerminal();
    console_.HideCursor();
  }

 private:
  console::TextConsole& console_;
  platform::Terminal* terminal_;
  platform::ByteSource* stdin_;
  bool handed_over_ = false;
};

CommandRunner::CommandRunner(console::TextConsole& console, platform::Host& host, Interpreter& interpreter)
    : console_(console), host_(host), interpreter_(interpreter) {}

void CommandRunner::Run(std::string_view command, Where where) {
  platform::ServiceCall call(where);
  if (command.size() > kMaxCommandLength) throw platform::Failure(failure::kIllegalFunctionCall);

  const std::vector<std::string>& environment = host_.environment->Entries();
  Session session(console_, host_);
  LaunchResult result;
  // Only an entry spelled exactly COMSPEC= names another interpreter.
  if (const std::string* comspec = platform::FindEntry(environment, "COMSPEC")) {
    platform::LaunchRequest request;
    request.program = comspec->substr(8);
    if (!command.empty()) request.args = {"/C", std::string(command)};
    request.directory = interpreter_.CurrentHostDirectory().string();
    request.environment = environment;
    session.HandOver();
    result = host_.launcher->Run(request);
  } else {
    interpreter_.Execute(command, session);
  }
  if (const auto no87 = No87Text(environment)) {
    session.HandOver();
    host_.launcher->WriteAsChild(*no87 + "\r\n");
  }
  session.TakeBack();

  switch (result.outcome) {
    case LaunchResult::Outcome::Ran: return;
    case LaunchResult::Outcome::NoMemory: throw platform::Failure(failure::kOutOfMemory);
    default: throw platform::Failure(failure::kIllegalFunctionCall);
  }
}

}  // namespace kx::system
