// SPDX-License-Identifier: MIT
#include "system/startup.hpp"

#include <cctype>
#include <csignal>

#include "platform/cwd_file.hpp"
#include "platform/environment_entries.hpp"
#include "platform/failure.hpp"
#include "platform/visible_text.hpp"
#include "system/dos_path.hpp"
#include "system/error_report.hpp"
#include "system/messages.hpp"
#include "system/phrases.hpp"

namespace kx::system {

namespace {

// The return prompt's short pause before it discards the keys typed so far.
constexpr int kReturnPromptPauseMs = 150;

platform::ByteSource& KeySource(platform::Host& host) {
  if (!host.stdin_is_terminal || !host.tty_input) return *host.stdin_input;
  return *host.tty_input;
}

// The drives the environment maps; each mapping whose value names no
// directory is no drive, and is said in one line on standard error.
DriveMap MappedDrives(platform::Host& host) {
  const platform::Environment& environment = *host.environment;
  std::vector<std::string> refused;
  DriveMap drives = DriveMap::FromEnvironment(
      environment.Entries(), [&environment](const std::string& path) { return environment.IsDirectory(path); },
      refused);
  for (const std::string& entry : refused) {
    const std::size_t letter_at = entry.find('=') - 1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[letter_at])));
    const std::string line = "kaldorex: " + platform::VisibleText(entry) +
                             std::string(PhraseText(Phrase::NotADirectory)) + letter +
                             std::string(PhraseText(Phrase::NotADrive)) + "\n";
    if (host.standard_error) host.standard_error->Write(line);
  }
  return drives;
}

// The first screen would wipe what was said on the terminal before it (a
// drive mapping that names no directory, an unknown TERM, the run script's
// note) at once: it stays until a key. Keys typed ahead are the first
// prompt's, as ever, and then there is no pause.
void PauseOverEarlyLines(Services& s) {
  const platform::Host& host = s.host;
  if (!host.terminal || !host.stdin_is_terminal || !host.stdout_is_terminal || !host.stderr_is_terminal) return;
  if (!host.standard_error || host.standard_error->Tally().written == 0) return;
  if (s.keyboard.KeyWaiting()) return;
  host.terminal->Write(PhraseText(Phrase::PressAnyKeyToContinue));
  s.keyboard.WaitForKeyUnpainted();
  host.terminal->Write("\r\n");
}

void Start(Services& s) {
  platform::Host& host = s.host;
  if (const auto no87 = platform::No87Text(host.environment->Entries())) {
    host.standard_output->Write(*no87 + "\r\n");
  }
  // The operator's terminal settings are saved as raw mode is entered; the
  // console is then taken over as found, nothing written.
  platform::TerminalSize size;
  if (host.terminal) {
    host.terminal->Start();
    size = host.terminal->Size();
  } else {
    s.session_without_terminal.Fire(platform::TerminalEvent::Start);
  }
  // Where the cursor stands is asked only if an operation needs it before
  // the first clear screen.
  s.console.TakeOver(size, [&s] { return s.keyboard.QueryCursorPosition(); });
  PauseOverEarlyLines(s);
}

struct EndCause {
  FailureCode failure = FailureCode::None;
  bool return_prompt = false;
  bool terminal_gone = false;
  int signal_number = 0;
};

void ShowReturnPrompt(Services& s) {
  s.console.WriteDirect("\r\n");
  s.console.WriteDirect(*LookupMessage(message::kHitAnyKey));
  s.console.Flush();
  s.host.clock->Pause(kReturnPromptPauseMs);
  s.keyboard.DiscardTypeAhead();
  s.keyboard.WaitForKey();
  s.console.WriteDirect("\r\n");
}

// Why KALDOREX_CWD_FILE was not written, in words.
std::string CwdFileRefusal(const platform::CwdFileOutcome& outcome) {
  using Kind = platform::CwdFileOutcome::Kind;
  switch (outcome.kind) {
    case Kind::SymbolicLink: return std::string(PhraseText(Phrase::CwdFileIsASymbolicLink));
    case Kind::NotARegularFile: return std::string(PhraseText(Phrase::CwdFileIsNotARegularFile));
    case Kind::OtherUsersFile: return std::string(PhraseText(Phrase::CwdFileIsAnotherUsers));
    default: return platform::ErrorDescription(outcome.error_number);
  }
}

// A process cannot change its parent shell's directory; a shell function
// can, when the program leaves its last directory in KALDOREX_CWD_FILE.
// A path that cannot be written is said in one line.
void WriteFinalDirectory(Services& s) {
  const auto path = platform::FindValue(s.host.environment->Entries(), "KALDOREX_CWD_FILE");
  if (!path || path->empty()) return;
  const platform::CwdFileOutcome outcome =
      platform::WriteCwdFile(std::string(*path), s.interpreter.CurrentHostDirectory().string());
  if (outcome.kind == platform::CwdFileOutcome::Kind::Written || !s.host.standard_error) return;
  s.host.standard_error->Write("kaldorex: KALDOREX_CWD_FILE=" + platform::VisibleText(*path) +
                               std::string(PhraseText(Phrase::CwdFileNotWritten)) + CwdFileRefusal(outcome) + "\n");
}

// The exit status of an ending: a failure is not reported as success.
int ExitStatus(FailureCode failure) {
  if (failure == FailureCode::None) return 0;
  if (failure == FailureCode::Break) return 130;  // as a shell reports an end by Ctrl+C
  if (ClassOf(failure) == FailureClass::LowLevelFault) return 255;
  return 1;
}

// Output to a redirected standard output that a write error lost: one line
// at the end says what failed and how much.
bool SayLostOutput(Services& s) {
  const platform::Host& host = s.host;
  if (host.stdout_is_terminal || !host.standard_output) return false;
  const platform::WriteTally tally = host.standard_output->Tally();
  if (tally.lost == 0) return false;
  if (host.standard_error) {
    host.standard_error->Write(std::string(PhraseText(Phrase::StandardOutputFailed)) +
                               platform::ErrorDescription(tally.error) + "; " + std::to_string(tally.lost) +
                               std::string(PhraseText(Phrase::BytesOf)) + std::to_string(tally.written) +
                               std::string(PhraseText(Phrase::BytesWereLost)) + "\n");
  }
  return true;
}

ExitPlan OrderlyEnd(Services& s, EndCause cause) {
  if (!cause.terminal_gone) {
    try {
      if (cause.return_prompt && cause.failure != FailureCode::None && s.host.stdin_is_terminal &&
          s.host.stdout_is_terminal) {
        ShowReturnPrompt(s);
      }
    } catch (const platform::SignalEnd& e) {
      cause.signal_number = e.signal_number;
    } catch (const platform::TerminalGone&) {
      cause.terminal_gone = true;
      cause.signal_number = SIGHUP;
    }
  }
  // The final directory first: an end by a signal dies in the end's last step.
  WriteFinalDirectory(s);
  // An end by a signal dies in the end row's last step: what output was
  // lost is said before it; after a normal end, below the last screen.
  bool lost = cause.signal_number != 0 && SayLostOutput(s);
  // The session's end row, every step of it: the reset, the last frame,
  // the hand-back, input read ahead given back, the operator's settings,
  // the death by the signal.
  if (s.host.terminal) {
    s.host.terminal->End(cause.signal_number);
  } else {
    s.session_without_terminal.End(cause.signal_number);
  }
  if (cause.signal_number == 0) lost = SayLostOutput(s);
  int status = ExitStatus(cause.failure);
  if (lost && status == 0) status = 1;
  return ExitPlan{status, cause.signal_number};
}

}  // namespace

Services::Services(platform::Host& h)
    : host(h),
      console(h.terminal, h.standard_output, !h.stdout_is_terminal, *h.clock),
      keyboard(console, KeySource(h), !h.stdin_is_terminal || !h.tty_input, h.tty_input),
      prompts(console, keyboard, PromptTexts()),
      interpreter(MappedDrives(h), h.environment->WorkingDirectory(), *h.launcher, h.environment->Entries(),
                  h.utf8_locale, h.standard_error),
      console_steps(console, keyboard, h.terminal, h.stdin_input),
      session_without_terminal(h.control_without_terminal ? *h.control_without_terminal
                                                          : platform::NoTerminalControl()),
      runner(console, keyboard, h, interpreter, console_steps, session_without_terminal) {
  if (h.terminal) {
    h.terminal->SetConsoleSteps(&console_steps);
  } else {
    session_without_terminal.SetConsoleSteps(&console_steps);
  }
}

Services::~Services() {
  if (host.terminal) host.terminal->SetConsoleSteps(nullptr);
}

void Services::NormalEnd(platform::SourcePlace where) {
  platform::ServiceCall call(where);
  throw platform::NormalEnd{};
}

ExitPlan RunWithOrderlyEnd(platform::Host& host, const std::function<void(Services&)>& main_routine) {
  Services s(host);
  EndCause cause;
  try {
    try {
      Start(s);
      main_routine(s);
      // Running past the end of the main routine is a normal end too.
    } catch (const platform::Failure& failure) {
      cause.failure = failure.code();
      cause.return_prompt = ClassOf(failure.code()) != FailureClass::FatalError;
      s.console.WriteDirect(ErrorReportText(failure));
    } catch (const platform::BreakRequested&) {
      s.keyboard.DiscardTypeAhead();
      s.console.WriteDirect(FailureMessage(FailureCode::Break));
      cause.failure = FailureCode::Break;
      cause.return_prompt = true;
    } catch (const platform::NormalEnd&) {
    }
  } catch (const platform::SignalEnd& e) {
    cause = EndCause{};
    cause.signal_number = e.signal_number;
  } catch (const platform::TerminalGone&) {
    // The terminal hung up: end as the hang-up signal asks.
    cause = EndCause{};
    cause.terminal_gone = true;
    cause.signal_number = SIGHUP;
  }
  return OrderlyEnd(s, cause);
}

}  // namespace kx::system
