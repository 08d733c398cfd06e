// SPDX-License-Identifier: MIT
// The interpreter's run of a DOS program: inside DOSBox, with the drive
// map mounted, when there is an emulator and somewhere for it to draw.
#include "system/interpreter.hpp"

#include <string>
#include <variant>

#include "platform/environment_entries.hpp"
#include "platform/visible_text.hpp"
#include "system/dosbox_bridge.hpp"
#include "system/phrases.hpp"

namespace kx::system {

namespace fs = std::filesystem;
using platform::EntryValue;

namespace {

// Whether DOSBox has somewhere to draw: a graphical display, the Linux
// console itself (its TERM is "linux"), or an SDL video driver named on purpose.
bool DisplayAvailable(const std::vector<std::string>& environment) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (!EntryValue(environment, name).empty()) return true;
  }
  return EntryValue(environment, "TERM") == "linux";
}

}  // namespace

void Interpreter::RunDosProgram(const fs::path& file, const std::string& arguments, TerminalLender& lender) {
  // The file's name as a message may quote it.
  const std::string name = platform::VisibleText(file.filename().string());
  const std::optional<fs::path> emulator = FindHostProgram(emulator_);
  if (!emulator) {
    Say(lender, name + std::string(PhraseText(Phrase::NoEmulator)));
    return;
  }
  // DOSBox without a display would draw the DOS screen as text art over the
  // menu's terminal; an emulator named on purpose is trusted to cope.
  if (!emulator_named_ && !DisplayAvailable(environment_)) {
    Say(lender, name + std::string(PhraseText(Phrase::NoDisplayForEmulator)));
    return;
  }
  const DosboxCommand command = BuildDosboxCommand({drives_, drive_, NamesOf(drive_), file, arguments});
  if (const auto* refusal = std::get_if<std::string>(&command)) {
    Say(lender, *refusal);
    return;
  }
  lender.HandOver();
  const platform::LaunchResult result = launcher_.Run(
      {emulator->string(), std::get<std::vector<std::string>>(command), CurrentHostDirectory().string(), environment_});
  NoteEnding(file.filename().string(), result);
  if (result.outcome == platform::LaunchResult::Outcome::DirectoryNotEntered) {
    SayNotRun(lender, result);
  } else if (result.outcome != platform::LaunchResult::Outcome::Ran) {
    Say(lender, PhraseText(Phrase::BadCommand));
  }
}

}  // namespace kx::system
