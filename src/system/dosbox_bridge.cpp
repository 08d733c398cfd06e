#include "system/dosbox_bridge.hpp"

#include "system/dos_path.hpp"
#include "system/phrases.hpp"

namespace kx::system {

namespace fs = std::filesystem;

namespace {

// One line, whatever the path holds: control characters show as '?'.
std::string Refused(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown + std::string(PhraseText(Phrase::PathNotTakenByDosbox));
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

  std::string program;
  const auto location = request.drives.Locate(request.program);
  if (location) {
    std::vector<std::string> dir = location->names;
    dir.pop_back();
    program = DosDirectoryText(location->letter, dir);
    if (!dir.empty()) program += '\\';
    program += name;
  } else {
    if (free_letter == 0) return name + std::string(PhraseText(Phrase::NoDriveLetterFree));
    if (!mount(free_letter, request.program.parent_path())) return Refused(request.program.parent_path().string());
    program = std::string{free_letter, ':', '\\'} + name;
  }
  if (const auto z = request.drives.RootOf(kDosboxOwnDrive)) {
    if (!mount(kDosboxOwnDrive, *z)) return Refused(z->string());
  }

  const std::string current = DosDirectoryText(request.current_drive, request.current_names);
  if (!DosboxTakesLiterally(current)) return Refused(current);
  if (!DosboxTakesLiterally(program)) return Refused(program);
  if (!DosboxTakesLiterally(request.arguments)) return name + std::string(PhraseText(Phrase::ArgumentsNotTakenByDosbox));
  args.insert(args.end(), {"-c", std::string{Upper(request.current_drive), ':'}, "-c", "CD " + current.substr(2)});
  // CALL runs a batch file and comes back, so the EXIT after it is reached.
  std::string command = (UpperCase(request.program.extension().string()) == ".BAT" ? "CALL " : "") + program;
  if (!request.arguments.empty()) command += " " + request.arguments;
  args.insert(args.end(), {"-c", command, "-c", "EXIT"});
  return args;
}

}  // namespace kx::system
