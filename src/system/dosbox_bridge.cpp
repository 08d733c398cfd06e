// SPDX-License-Identifier: MIT
#include "system/dosbox_bridge.hpp"

#include "platform/visible_text.hpp"
#include "system/dos_path.hpp"
#include "system/dosbox_names.hpp"
#include "system/phrases.hpp"

namespace kx::system {

namespace fs = std::filesystem;

namespace {

// One line, whatever the path holds.
std::string Refused(std::string_view path) {
  return platform::VisibleText(path) + std::string(PhraseText(Phrase::PathNotTakenByDosbox));
}

std::vector<std::string> EntryNames(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

// The DOS text of `names` below `root` on drive `letter`, each by the name
// DOSBox's drive shows it by, or nullopt when one has none that is sure.
std::optional<std::string> DosboxPathText(char letter, const fs::path& root, const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  fs::path directory = root;
  for (const std::string& name : names) {
    const auto short_name = DosboxShortName(name, EntryNames(directory));
    if (!short_name) return std::nullopt;
    shown.push_back(*short_name);
    directory /= name;
  }
  return DosDirectoryText(letter, shown);
}

// DOSBox keeps its own commands (MOUNT among them) on Z:, so a mapped Z: is
// mounted last, and a program outside the drives never gets Z:.
constexpr char kDosboxOwnDrive = 'Z';

}  // namespace

bool DosboxTakesLiterally(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '"' || c == '<' || c == '>' || c == '|' || c == '%') return false;
  }
  return true;
}

DosboxCommand BuildDosboxCommand(const DosboxRequest& request) {
  const std::string name = request.program.filename().string();
  std::vector<std::string> args;
  auto mount = [&args](char letter, const fs::path& dir) -> bool {
    if (!DosboxTakesLiterally(dir.string())) return false;
    args.insert(args.end(), {"-c", std::string("MOUNT ") + letter + " \"" + dir.string() + "\""});
    return true;
  };
  char free_letter = 0;
  for (char letter = 'A'; letter < kDosboxOwnDrive; ++letter) {
    if (const auto root = request.drives.RootOf(letter)) {
      if (!mount(letter, *root)) return Refused(root->string());
    } else if (free_letter == 0 || letter >= 'D') {
      free_letter = letter;  // the last free one, away from A: and B:
    }
  }

  // The program and the current directory go in by DOSBox's own names for them.
  std::optional<std::string> program;
  std::string program_shown = request.program.string();
  const auto location = request.drives.Locate(request.program);
  if (location) {
    program = DosboxPathText(location->letter, *request.drives.RootOf(location->letter), location->names);
    program_shown = DosDirectoryText(location->letter, location->names);
  } else {
    if (free_letter == 0) return platform::VisibleText(name) + std::string(PhraseText(Phrase::NoDriveLetterFree));
    const fs::path directory = request.program.parent_path();
    if (!mount(free_letter, directory)) return Refused(directory.string());
    if (const auto short_name = DosboxShortName(name, EntryNames(directory))) {
      program = std::string{free_letter, ':', '\\'} + *short_name;
    }
  }
  if (const auto z = request.drives.RootOf(kDosboxOwnDrive)) {
    if (!mount(kDosboxOwnDrive, *z)) return Refused(z->string());
  }

  const auto current = DosboxPathText(request.current_drive, request.drives.RootOf(request.current_drive).value_or("/"),
                                      request.current_names);
  if (!current) return Refused(DosDirectoryText(request.current_drive, request.current_names));
  if (!program) return Refused(program_shown);
  if (!DosboxTakesLiterally(request.arguments))
    return platform::VisibleText(name) + std::string(PhraseText(Phrase::ArgumentsNotTakenByDosbox));
  args.insert(args.end(), {"-c", std::string{Upper(request.current_drive), ':'}, "-c", "CD " + current->substr(2)});
  // CALL runs a batch file and comes back, so the EXIT after it is reached.
  std::string command = (UpperCase(request.program.extension().string()) == ".BAT" ? "CALL " : "") + *program;
  if (!request.arguments.empty()) command += " " + request.arguments;
  args.insert(args.end(), {"-c", command, "-c", "EXIT"});
  return args;
}

}  // namespace kx::system
