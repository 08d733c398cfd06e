// SPDX-License-Identifier: MIT
#include "system/interpreter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "platform/failure.hpp"
#include "platform/environment_entries.hpp"
#include "platform/escape_sequences.hpp"
#include "system/dos_path.hpp"
#include "system/dosbox_bridge.hpp"
#include "system/phrases.hpp"
#include "system/shell.hpp"

namespace kx::system {

namespace fs = std::filesystem;
using platform::EntryValue;

namespace {

const std::string_view kBadCommand = PhraseText(Phrase::BadCommand);
const std::string_view kInvalidDrive = PhraseText(Phrase::InvalidDrive);
const std::string_view kInvalidDirectory = PhraseText(Phrase::InvalidDirectory);
const std::string_view kInsufficientMemory = PhraseText(Phrase::InsufficientMemory);
constexpr std::string_view kFallbackShell = "/bin/sh";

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
  if (text.size() < name.size() || UpperCase(text.substr(0, name.size())) != name) return std::nullopt;
  const std::string_view after = text.substr(name.size());
  const bool ends = after.empty() || IsBlank(after.front()) ||
                    (end == NameEnd::BlankOrPath && (IsSeparator(after.front()) || after.front() == '.'));
  return ends ? std::optional(Trim(after)) : std::nullopt;
}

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

// A file this user may execute (directories are searchable, not runnable).
bool IsRunnable(const fs::path& file) {
  std::error_code ec;
  return ::access(file.c_str(), X_OK) == 0 && !fs::is_directory(file, ec);
}

enum class FileKind { HostExecutable, DosProgram, Other };

FileKind Classify(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return FileKind::Other;
  char header[2] = {};
  std::string_view start;
  if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n > 0) start = std::string_view(header, static_cast<std::size_t>(n));
  }
  const bool executable = ::access(file.c_str(), X_OK) == 0;  // a regular file: no directory to rule out
  if (start.substr(0, 2) == "MZ" || start.substr(0, 2) == "ZM") return FileKind::DosProgram;
  if (executable) return FileKind::HostExecutable;
  const std::string ext = UpperCase(file.extension().string());
  if (ext == ".COM" || ext == ".BAT" || ext == ".EXE") return FileKind::DosProgram;
  return FileKind::Other;
}

struct Found {
  fs::path path;
  FileKind kind = FileKind::Other;
};

// Looks for a program in one directory, with the DOS extension rules, and a
// bare host executable standing in for NAME.EXE or NAME.COM.
std::optional<Found> FindIn(const fs::path& dir, std::string_view name, bool utf8_too) {
  struct Candidate {
    std::string name;
    bool host_only = false;  // the stand-in: a DOS program by that name is no match
  };
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot > 0;
  std::vector<Candidate> candidates;
  if (has_extension) {
    candidates.push_back({std::string(name)});
    const std::string ext = UpperCase(name.substr(dot));
    if (ext == ".EXE" || ext == ".COM") candidates.push_back({std::string(name.substr(0, dot)), true});
  } else {
    for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back({std::string(name) + ext});
    if (!name.empty()) candidates.push_back({std::string(name), true});
  }
  for (const Candidate& candidate : candidates) {
    const auto match = MatchName(dir, candidate.name, utf8_too);
    if (!match) continue;
    const Found found{dir / *match, Classify(dir / *match)};
    if (found.kind == FileKind::HostExecutable || (found.kind == FileKind::DosProgram && !candidate.host_only)) {
      return found;
    }
  }
  return std::nullopt;
}

// The directories of PATH, in order, empty ones left out; relative ones are
// taken from the start directory once, since the interpreter's own
// directory moves with every CD.
std::vector<fs::path> PathDirectories(const std::vector<std::string>& environment, const fs::path& start) {
  std::vector<fs::path> out;
  const std::string path = EntryValue(environment, "PATH");
  std::string_view dirs = path;
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    if (colon != 0) out.push_back(start / std::string(dirs.substr(0, colon)));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  return out;
}

// Whether DOSBox has somewhere to draw: a graphical display, the Linux
// console itself (its TERM is "linux"), or an SDL video driver named on purpose.
bool DisplayAvailable(const std::vector<std::string>& environment) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (!EntryValue(environment, name).empty()) return true;
  }
  return EntryValue(environment, "TERM") == "linux";
}

}  // namespace

std::string_view ProgramName(std::string_view command) {
  const std::string_view text = Trim(command);
  std::size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return text.substr(0, end);
}

Interpreter::Interpreter(DriveMap drives, const fs::path& start_directory, platform::Launcher& launcher,
                         std::vector<std::string> environment, bool utf8_names)
    : drives_(std::move(drives)),
      launcher_(launcher),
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

void Interpreter::Print(ChildSession& session, std::string_view text) {
  session.HandOver();
  launcher_.WriteAsChild(std::string(text) + "\r\n");
}

void Interpreter::Say(ChildSession& session, std::string_view text) {
  Print(session, text);
  outcome_.message_written = true;
}

std::optional<FailedProgram> FailedProgramOf(std::string name, const platform::LaunchResult& result) {
  if (!result.Failed()) return std::nullopt;
  return FailedProgram{std::move(name), result.exit_status, result.signal_number};
}

void Interpreter::NoteEnding(const std::string& name, const platform::LaunchResult& result) {
  if (auto failed = FailedProgramOf(name, result)) outcome_.failed_program = std::move(failed);
}

RunOutcome Interpreter::Execute(std::string_view command, ChildSession& session) {
  outcome_ = RunOutcome{};
  ExecuteCommand(command, session);
  return std::exchange(outcome_, RunOutcome{});
}

void Interpreter::ExecuteCommand(std::string_view command, ChildSession& session) {
  // Only an empty text starts the shell; one of blanks runs nothing.
  if (command.empty()) {
    RunShell(session);
    return;
  }
  const std::string_view text = Trim(command);
  if (text.empty() || RunBuiltin(text, session)) return;
  Words words;
  words.first = std::string(ProgramName(text));
  words.rest = std::string(Trim(text.substr(words.first.size())));
  RunProgram(words, session);
}

bool Interpreter::RunBuiltin(std::string_view text, ChildSession& session) {
  // `command` is the whole text; `argument` what follows the name, blanks trimmed.
  using Run = void (*)(Interpreter&, std::string_view command, std::string_view argument, ChildSession&);
  struct Builtin {
    std::string_view name;  // in capitals
    std::string_view alias;
    NameEnd end = NameEnd::Blank;
    Run run = nullptr;
  };
  static constexpr std::array<Builtin, 5> kBuiltins = {{
      {"", "", NameEnd::DriveColon,
       [](Interpreter& self, std::string_view command, std::string_view, ChildSession& s) {
         self.ChangeDrive(Upper(command[0]), s);
       }},
      {"CD", "CHDIR", NameEnd::BlankOrPath,
       [](Interpreter& self, std::string_view, std::string_view argument, ChildSession& s) {
         self.ChangeDirectory(argument, s);
       }},
      {"CLS", "", NameEnd::Blank,
       [](Interpreter& self, std::string_view, std::string_view, ChildSession& s) { self.ClearScreen(s); }},
      // Nothing to leave when run for one command.
      {"EXIT", "", NameEnd::Blank, [](Interpreter&, std::string_view, std::string_view, ChildSession&) {}},
      {"COMMAND.COM", "", NameEnd::Blank,
       [](Interpreter& self, std::string_view, std::string_view, ChildSession& s) { self.RunShell(s); }},
  }};
  for (const Builtin& builtin : kBuiltins) {
    auto argument = ArgumentAfterName(builtin.name, builtin.end, text);
    if (!argument && !builtin.alias.empty()) argument = ArgumentAfterName(builtin.alias, builtin.end, text);
    if (argument) {
      builtin.run(*this, text, *argument, session);
      return true;
    }
  }
  return false;
}

void Interpreter::ChangeDrive(char letter, ChildSession& session) {
  if (!drives_.RootOf(letter)) {
    Say(session, kInvalidDrive);
    return;
  }
  drive_ = letter;
}

std::optional<char> Interpreter::TakeDrive(std::string_view& path, ChildSession& session) {
  char letter = drive_;
  if (path.size() >= 2 && path[1] == ':') {
    letter = Upper(path[0]);
    path.remove_prefix(2);
  }
  // The current drive too may be none, when no mapping names a directory.
  if (!drives_.RootOf(letter)) {
    Say(session, kInvalidDrive);
    return std::nullopt;
  }
  return letter;
}

void Interpreter::ChangeDirectory(std::string_view argument, ChildSession& session) {
  const std::optional<char> letter_or_none = TakeDrive(argument, session);
  if (!letter_or_none) return;
  const char letter = *letter_or_none;
  if (argument.empty()) {
    Print(session, DosDirectoryText(letter, NamesOf(letter)));
    return;
  }
  const auto names = ResolveDirectory(*drives_.RootOf(letter), NamesOf(letter), argument, utf8_names_);
  if (!names) {
    Say(session, kInvalidDirectory);
    return;
  }
  NamesOf(letter) = *names;
}

void Interpreter::ClearScreen(ChildSession& session) {
  session.HandOver();
  launcher_.WriteAsChild(platform::escape::kClearScreen);
}

void Interpreter::RunProgram(const Words& words, ChildSession& session) {
  std::string_view spec = words.first;
  const std::optional<char> letter_or_none = TakeDrive(spec, session);
  if (!letter_or_none) return;
  const char letter = *letter_or_none;
  std::vector<fs::path> search;
  std::string_view name = spec;
  const std::size_t last_separator = spec.find_last_of("\\/");
  if (last_separator != std::string_view::npos || letter != drive_) {
    const std::string_view dir_part =
        last_separator == std::string_view::npos ? "" : spec.substr(0, last_separator + 1);
    name = last_separator == std::string_view::npos ? spec : spec.substr(last_separator + 1);
    const auto names = ResolveDirectory(*drives_.RootOf(letter), NamesOf(letter), dir_part, utf8_names_);
    if (names) search.push_back(HostPath(*drives_.RootOf(letter), *names));
  } else {
    search.push_back(CurrentHostDirectory());
    search.insert(search.end(), path_.begin(), path_.end());
  }

  std::optional<Found> found;
  // Taken before the search, so that a change made during it is seen next time.
  const auto stamp = search.empty() ? std::nullopt : platform::StampOfDirectory(search.front().string());
  if (const Prepared* prepared = search.empty() ? nullptr : PreparedFor(search.front(), name, stamp)) {
    found = Found{prepared->program, prepared->dos_program ? FileKind::DosProgram : FileKind::HostExecutable};
  } else {
    std::unordered_set<std::string> searched;  // a directory PATH names twice is looked in once
    for (const fs::path& dir : search) {
      // A PATH of thousands of entries takes long: an end asked for meanwhile is not kept waiting.
      if (const int signal_number = launcher_.PendingEndSignal()) throw platform::SignalEnd{signal_number};
      if (!searched.insert((dir / "").lexically_normal().string()).second) continue;
      if ((found = FindIn(dir, name, utf8_names_))) break;
    }
    if (found && stamp && found->path.parent_path() == search.front()) {
      std::erase_if(prepared_, [&](const Prepared& p) { return p.directory == search.front() && p.name == name; });
      prepared_.push_back(
          {search.front().string(), std::string(name), *stamp, found->path, found->kind == FileKind::DosProgram});
    }
  }
  if (!found) {
    Say(session, kBadCommand);
    return;
  }
  if (found->kind == FileKind::DosProgram) {
    RunDosProgram(found->path, words.rest, session);
    return;
  }
  session.HandOver();
  platform::LaunchRequest request{found->path.string(), SplitArguments(words.rest), CurrentHostDirectory().string(),
                                  environment_, false};
  const platform::LaunchResult result = launcher_.Run(request);
  NoteEnding(words.first, result);
  if (result.outcome == platform::LaunchResult::Outcome::NoMemory) {
    Say(session, kInsufficientMemory);
  } else if (result.outcome != platform::LaunchResult::Outcome::Ran) {
    Say(session, kBadCommand);
  }
}

const Interpreter::Prepared* Interpreter::PreparedFor(const fs::path& directory, std::string_view name,
                                                      const std::optional<platform::DirectoryStamp>& stamp) const {
  if (!stamp) return nullptr;
  for (const Prepared& p : prepared_) {
    if (p.directory == directory.string() && p.name == name) return p.stamp == *stamp ? &p : nullptr;
  }
  return nullptr;
}

std::optional<fs::path> Interpreter::FindHostProgram(const std::string& name) const {
  if (name.find('/') != std::string::npos) {
    if (IsRunnable(name)) return fs::path(name);
    return std::nullopt;
  }
  for (const fs::path& dir : path_) {
    if (IsRunnable(dir / name)) return dir / name;
  }
  return std::nullopt;
}

void Interpreter::RunDosProgram(const fs::path& file, const std::string& arguments, ChildSession& session) {
  const std::string name = file.filename().string();
  const std::optional<fs::path> emulator = FindHostProgram(emulator_);
  if (!emulator) {
    Say(session, name + std::string(PhraseText(Phrase::NoEmulator)));
    return;
  }
  // DOSBox without a display would draw the DOS screen as text art over the
  // menu's terminal; an emulator named on purpose is trusted to cope.
  if (!emulator_named_ && !DisplayAvailable(environment_)) {
    Say(session, name + std::string(PhraseText(Phrase::NoDisplayForEmulator)));
    return;
  }
  const DosboxCommand command = BuildDosboxCommand({drives_, drive_, NamesOf(drive_), file, arguments});
  if (const auto* refusal = std::get_if<std::string>(&command)) {
    Say(session, *refusal);
    return;
  }
  session.HandOver();
  const platform::LaunchResult result = launcher_.Run({emulator->string(), std::get<std::vector<std::string>>(command),
                                                       CurrentHostDirectory().string(), environment_, false});
  NoteEnding(file.filename().string(), result);
  if (result.outcome != platform::LaunchResult::Outcome::Ran) Say(session, kBadCommand);
}

void Interpreter::RunShell(ChildSession& session) {
  std::string program(kFallbackShell);
  if (!shell_.empty()) {
    if (const auto found = FindHostProgram(shell_)) {
      program = found->string();
    } else {
      Say(session, "SHELL=" + OnOneLine(EntryValue(environment_, "SHELL")) +
                       std::string(PhraseText(Phrase::NoSuchShell)) + std::string(kFallbackShell) +
                       std::string(PhraseText(Phrase::FallbackShellStarts)));
    }
  }
  ShellSession shell(program, environment_, CurrentHostDirectory());
  session.HandOver();
  const platform::LaunchResult result = launcher_.Run(shell.request());
  if (result.outcome != platform::LaunchResult::Outcome::Ran) {
    Say(session, kBadCommand);
    return;
  }
  if (const auto final_directory = shell.FinalDirectory()) EnterLocation(*final_directory);
}

}  // namespace kx::system
