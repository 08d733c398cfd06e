// SPDX-License-Identifier: MIT
#include "system/program_lookup.hpp"

#include <unordered_set>

#include "platform/environment_entries.hpp"
#include "platform/failure.hpp"
#include "platform/program_file.hpp"
#include "system/dos_path.hpp"
#include "system/interpreter.hpp"
#include "system/phrases.hpp"

namespace kx::system {

namespace fs = std::filesystem;
using platform::EntryValue;

namespace {

// A file this user may execute (directories are searchable, not runnable).
bool IsRunnable(const fs::path& file) {
  std::error_code ec;
  return platform::MayExecute(file.string()) && !fs::is_directory(file, ec);
}

FileKind Classify(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return FileKind::Other;
  const std::string start = platform::FileStart(file.string(), 2);
  const bool executable = platform::MayExecute(file.string());  // a regular file: no directory to rule out
  if (start.substr(0, 2) == "MZ" || start.substr(0, 2) == "ZM") return FileKind::DosProgram;
  if (executable) return FileKind::HostExecutable;
  const std::string ext = UpperCase(file.extension().string());
  if (ext == ".COM" || ext == ".BAT" || ext == ".EXE") return FileKind::DosProgram;
  return FileKind::Other;
}

// Looks for a program in one directory, with the DOS extension rules, and a
// bare host executable standing in for NAME.EXE or NAME.COM.
std::optional<FoundProgram> FindIn(const fs::path& dir, std::string_view name, bool utf8_too) {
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
    const FoundProgram found{dir / *match, Classify(dir / *match)};
    if (found.kind == FileKind::HostExecutable || (found.kind == FileKind::DosProgram && !candidate.host_only)) {
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace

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

std::optional<FoundProgram> Interpreter::FindProgram(const std::string& command_name, TerminalLender& lender) {
  std::string_view spec = command_name;
  const std::optional<char> letter_or_none = TakeDrive(spec, lender);
  if (!letter_or_none) return std::nullopt;
  const char letter = *letter_or_none;
  std::vector<fs::path> search;
  std::string_view name = spec;
  ProgramNotFound looked{command_name, CurrentDosDirectory(), CurrentHostDirectory().string(), true};
  const std::size_t last_separator = spec.find_last_of("\\/");
  if (last_separator != std::string_view::npos || letter != drive_) {
    const std::string_view dir_part =
        last_separator == std::string_view::npos ? "" : spec.substr(0, last_separator + 1);
    name = last_separator == std::string_view::npos ? spec : spec.substr(last_separator + 1);
    const auto names = ResolveDirectory(*drives_.RootOf(letter), NamesOf(letter), dir_part, utf8_names_);
    looked.along_path = false;
    if (names) {
      search.push_back(HostPath(*drives_.RootOf(letter), *names));
      looked.dos_directory = DosDirectoryText(letter, *names);
      looked.host_directory = search.back().string();
    } else {
      // No such directory: said as the command names it, from the drive's
      // current directory unless it starts at the root.
      std::string dos = std::string{letter, ':'};
      if (dir_part.empty() || !IsSeparator(dir_part.front())) {
        dos = DosDirectoryText(letter, NamesOf(letter));
        if (dos.back() != '\\') dos += '\\';
      }
      std::string_view rest = dir_part;
      if (rest.size() > 1 && IsSeparator(rest.back())) rest.remove_suffix(1);
      looked.dos_directory = dos + std::string(rest);
      looked.host_directory.clear();
    }
  } else {
    search.push_back(CurrentHostDirectory());
    search.insert(search.end(), path_.begin(), path_.end());
  }

  std::optional<FoundProgram> found;
  // Taken before the search, so that a change made during it is seen next time.
  const auto stamp = search.empty() ? std::nullopt : platform::StampOfDirectory(search.front().string());
  if (const Prepared* prepared = search.empty() ? nullptr : PreparedFor(search.front(), name, stamp)) {
    found = FoundProgram{prepared->program, prepared->dos_program ? FileKind::DosProgram : FileKind::HostExecutable};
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
    Say(lender, PhraseText(Phrase::BadCommand));
    outcome_.not_found = std::move(looked);
  }
  return found;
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

}  // namespace kx::system
