// SPDX-License-Identifier: MIT
#include "system/interpreter.hpp"

#include <array>
#include <utility>

#include "platform/environment_entries.hpp"
#include "platform/escape_sequences.hpp"
#include "system/dos_path.hpp"
#include "system/phrases.hpp"

namespace kx::system {

namespace fs = std::filesystem;
using platform::EntryValue;

namespace {

const std::string_view kBadCommand = PhraseText(Phrase::BadCommand);
const std::string_view kInvalidDrive = PhraseText(Phrase::InvalidDrive);
const std::string_view kInvalidDirectory = PhraseText(Phrase::InvalidDirectory);
const std::string_view kInsufficientMemory = PhraseText(Phrase::InsufficientMemory);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDriveSpec(std::string_view s) {
  return s.size() == 2 && s[1] == ':' && Upper(s[0]) >= 'A' && Upper(s[0]) <= 'Z';
}

// Where a built-in command's name may end in the command text.
enum class NameEnd {
  DriveColon,   // no name: a drive letter and ":" are the whole text (C:)
  Blank,        // at a blank or the text's end (CLS, COMMAND.COM)
  BlankOrPath,  // also at "\", "/" or "." (cd\, CD..)
};

// What follows the name in `text`, blanks trimmed, when `text` starts with
// it (in any case) ending as `end`; nullopt when it does not.
std::optional<std::string_view> ArgumentAfterName(std::string_view name, NameEnd end, std::string_view text) {
  if (end == NameEnd::DriveColon) return IsDriveSpec(text) ? std::optional(std::string_view()) : std::nullopt;
  // Only the text is raised to capitals, so `name` has to come in capitals already.
  if (text.size() < name.size() || UpperCase(text.substr(0, name.size())) != name) return std::nullopt;
  const std::string_view after = text.substr(name.size());
  // For CD, "cd\wc30" leaves "\wc30", which becomes the argument whole, while "CDPLAY" leaves
  // "PLAY" and is no CD. "CLS.COM" is not taken as CLS, which ends only at a blank or the text's
  // end.
  const bool ends = after.empty() || IsBlank(after.front()) ||
                    (end == NameEnd::BlankOrPath && (IsSeparator(after.front()) || after.front() == '.'));
  return ends ? std::optional(Trim(after)) : std::nullopt;
}

// Splits at runs of blanks, so no empty argument comes out. Quotes are ordinary characters here:
// "a b" in quotes becomes two arguments, each with one quote mark.
std::vector<std::string> SplitArguments(std::string_view rest) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    const std::size_t start = i;
    while (i < rest.size() && !IsBlank(rest[i])) ++i;
    if (i > start) args.emplace_back(rest.substr(start, i - start));
  }
  return args;
}

}  // namespace

// Gives an empty name for an empty or blank command. The result is a view into `command`, whose
// text must outlive it.
std::string_view ProgramName(std::string_view command) {
  const std::string_view text = Trim(command);
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return text.substr(0, end);
}

Interpreter::Interpreter(DriveMap drives, const fs::path& start_directory, platform::Launcher& launcher,
                         std::vector<std::string> environment, bool utf8_names,
                         platform::StandardOutput* standard_error)
    : drives_(std::move(drives)),
      launcher_(launcher),
      standard_error_(standard_error),
      environment_(std::move(environment)),
      path_(PathDirectories(environment_, start_directory)),
      utf8_names_(utf8_names) {
  // The DOS emulator: KALDOREX_DOSBOX names it (a path, or a name looked up
  // along PATH); without it, dosbox along PATH.
  emulator_named_ = !EntryValue(environment_, "KALDOREX_DOSBOX").empty();
  emulator_ = emulator_named_ ? EntryValue(environment_, "KALDOREX_DOSBOX") : "dosbox";
  if (emulator_.find('/') != std::string::npos) emulator_ = (start_directory / emulator_).string();
  // Found like the emulator, never in the directory a launch left current.
  shell_ = EntryValue(environment_, "SHELL");
  if (shell_.find('/') != std::string::npos) shell_ = (start_directory / shell_).string();
  if (!EnterLocation(start_directory)) drive_ = drives_.FirstLetter();
}

// Changes the drive and its names together, or neither when no mapped root holds the directory.
bool Interpreter::EnterLocation(const fs::path& host_directory) {
  auto location = drives_.Locate(host_directory);
  if (!location) return false;
  drive_ = location->letter;
  NamesOf(drive_) = std::move(location->names);
  return true;
}

fs::path Interpreter::CurrentHostDirectory() const {
  return HostPath(drives_.RootOf(drive_).value_or("/"), NamesOf(drive_));
}

std::string Interpreter::CurrentDosDirectory() const { return DosDirectoryText(drive_, NamesOf(drive_)); }

void Interpreter::Print(TerminalLender& lender, std::string_view text) {
  lender.HandOver();
  launcher_.WriteAsChild(std::string(text) + "\r\n");
}

void Interpreter::Say(TerminalLender& lender, std::string_view text) {
  Print(lender, text);
  outcome_.message_written = true;
}

void Interpreter::NoteEnding(const std::string& name, const platform::LaunchResult& result) {
  // A result that did not fail leaves the outcome as it was.
  if (auto failed = FailedProgramOf(name, result)) outcome_.failed_program = std::move(failed);
}

RunOutcome Interpreter::Execute(std::string_view command, TerminalLender& lender) {
  outcome_ = RunOutcome{};
  ExecuteCommand(command, lender);
  return std::exchange(outcome_, RunOutcome{});
}

void Interpreter::ExecuteCommand(std::string_view command, TerminalLender& lender) {
  // Only an empty text starts the shell; one of blanks runs nothing.
  if (command.empty()) {
    RunShell(lender);
    return;
  }
  const std::string_view text = Trim(command);
  if (text.empty() || RunBuiltin(text, lender)) return;
  Words words;
  words.first = std::string(ProgramName(text));
  words.rest = std::string(Trim(text.substr(words.first.size())));
  RunProgram(words, lender);
}

bool Interpreter::RunBuiltin(std::string_view text, TerminalLender& lender) {
  // `command` is the whole text; `argument` what follows the name, blanks trimmed.
  using Run = void (*)(Interpreter&, std::string_view command, std::string_view argument, TerminalLender&);
  struct Builtin {
    std::string_view name;  // in capitals
    std::string_view alias;
    NameEnd end = NameEnd::Blank;
    Run run = nullptr;
  };
  static constexpr std::array<Builtin, 5> kBuiltins = {{
      {"", "", NameEnd::DriveColon,
       [](Interpreter& self, std::string_view command, std::string_view, TerminalLender& s) {
         self.ChangeDrive(Upper(command[0]), s);
       }},
      {"CD", "CHDIR", NameEnd::BlankOrPath,
       [](Interpreter& self, std::string_view, std::string_view argument, TerminalLender& s) {
         self.ChangeDirectory(argument, s);
       }},
      {"CLS", "", NameEnd::Blank,
       [](Interpreter& self, std::string_view, std::string_view, TerminalLender& s) { self.ClearScreen(s); }},
      // Nothing to leave when run for one command.
      {"EXIT", "", NameEnd::Blank, [](Interpreter&, std::string_view, std::string_view, TerminalLender&) {}},
      {"COMMAND.COM", "", NameEnd::Blank,
       [](Interpreter& self, std::string_view, std::string_view, TerminalLender& s) { self.RunShell(s); }},
  }};
  for (const Builtin& builtin : kBuiltins) {
    auto argument = ArgumentAfterName(builtin.name, builtin.end, text);
    if (!argument && !builtin.alias.empty()) argument = ArgumentAfterName(builtin.alias, builtin.end, text);
    if (argument) {
      builtin.run(*this, text, *argument, lender);
      return true;
    }
  }
  return false;
}

void Interpreter::SayNoDrive(char letter, TerminalLender& lender) {
  Say(lender, kInvalidDrive);
  if (!outcome_.unmapped_drive) outcome_.unmapped_drive = letter;
}

void Interpreter::ChangeDrive(char letter, TerminalLender& lender) {
  if (!drives_.RootOf(letter)) {
    SayNoDrive(letter, lender);
    return;
  }
  drive_ = letter;
}

std::optional<char> Interpreter::TakeDrive(std::string_view& path, TerminalLender& lender) {
  char letter = drive_;
  if (path.size() >= 2 && path[1] == ':') {
    letter = Upper(path[0]);
    path.remove_prefix(2);
  }
  // The current drive too may be none, when no mapping names a directory.
  if (!drives_.RootOf(letter)) {
    SayNoDrive(letter, lender);
    return std::nullopt;
  }
  return letter;
}

void Interpreter::ChangeDirectory(std::string_view argument, TerminalLender& lender) {
  const std::optional<char> letter_or_none = TakeDrive(argument, lender);
  if (!letter_or_none) return;
  const char letter = *letter_or_none;
  if (argument.empty()) {
    Print(lender, DosDirectoryText(letter, NamesOf(letter)));
    return;
  }
  const auto names = ResolveDirectory(*drives_.RootOf(letter), NamesOf(letter), argument, utf8_names_);
  if (!names) {
    Say(lender, kInvalidDirectory);
    return;
  }
  NamesOf(letter) = *names;
}

void Interpreter::ClearScreen(TerminalLender& lender) {
  lender.HandOver();
  launcher_.WriteAsChild(platform::escape::kClearScreen);
}

void Interpreter::RunProgram(const Words& words, TerminalLender& lender) {
  const std::optional<FoundProgram> found = FindProgram(words.first, lender);
  if (!found) return;  // said already
  if (found->kind == FileKind::DosProgram) {
    RunDosProgram(found->path, words.rest, lender);
    return;
  }
  lender.HandOver();
  platform::LaunchRequest request{found->path.string(), SplitArguments(words.rest), CurrentHostDirectory().string(),
                                  environment_};
  const platform::LaunchResult result = launcher_.Run(request);
  NoteEnding(words.first, result);
  SayNotRun(lender, result);
}

void Interpreter::SayNotRun(TerminalLender& lender, const platform::LaunchResult& result) {
  using Outcome = platform::LaunchResult::Outcome;
  switch (result.outcome) {
    case Outcome::Ran: return;
    case Outcome::NoMemory: Say(lender, kInsufficientMemory); return;
    case Outcome::DirectoryNotEntered:
      Say(lender, CurrentDosDirectory() + std::string(PhraseText(Phrase::DirectoryNotEntered)) +
                      platform::ErrorDescription(result.error_number));
      return;
    default: Say(lender, kBadCommand); return;
  }
}

}  // namespace kx::system
