// SPDX-License-Identifier: MIT
#include <array>
#include <string>
#include <string_view>

#include "app/screens.hpp"

namespace kx::app {

namespace {

// One launch as the texts it sends: an optional clear command, the root
// command, the prefix of the directory command and the program's command line.
// Selection 1 clears first and uses the lower-case forms; 2 to 9 do not.
struct UtilityRow {
  float selection;
  std::string_view clear_command;  // empty: no clear
  std::string_view root_command;
  std::string_view directory_prefix;
  std::string_view program;
};

// Selections 1 to 9: the utility each starts in the Wildcat! home directory.
constexpr std::array<UtilityRow, 9> kUtilities = {{
    {1.0f, "CLS", "cd\\", "cd ", "MAKEWILD.EXE"},
    {2.0f, "", "CD \\", "CD ", "MAKEQUES.EXE"},
    {3.0f, "", "CD \\", "CD ", "MKWCTEXT.EXE"},
    {4.0f, "", "CD \\", "CD ", "WCDRAW.EXE"},
    {5.0f, "", "CD \\", "CD ", "WCFILE.EXE"},
    {6.0f, "", "CD \\", "CD ", "WCMODEM.EXE"},
    {7.0f, "", "CD \\", "CD ", "WCRENUM.EXE -A"},
    {8.0f, "", "CD \\", "CD ", "WCREPAIR.EXE"},
    {9.0f, "", "CD \\", "CD ", "WCPRO.EXE"},
}};

// Four separate runs (five with the clear): the drive, its root, the home
// directory, the utility. Each is carried out by a new interpreter, and the
// drive and directory they set stay current for the next.
void LaunchUtility(const UtilityRow& row, const LaunchSettings& settings, Services& s) {
  system::RunOutcome outcome;
  if (!row.clear_command.empty()) s.runner.RunInLaunch(row.clear_command, outcome);
  const std::string drive_command = settings.drive_spec;
  const std::string directory_command = std::string(row.directory_prefix) + settings.home_directory;
  s.runner.RunInLaunch(drive_command, outcome);
  s.runner.RunInLaunch(row.root_command, outcome);
  s.runner.RunInLaunch(directory_command, outcome);
  s.runner.RunInLaunch(row.program, outcome);
  // A failure is shown until a key is pressed; the drop to DOS never waits.
  s.runner.PauseIfFailed(outcome);
}

}  // namespace

void Dispatch(float selection, const LaunchSettings& settings, Services& s) {
  // Exact single-precision comparisons, tested top to bottom.
  if (selection == 0.0f) ShowExitScreenAndEnd(s);
  for (const UtilityRow& row : kUtilities) {
    if (selection == row.selection) {
      LaunchUtility(row, settings, s);
      return;
    }
  }
  if (selection == 10.0f) {
    DropToDos(s);
  } else if (selection > 10.0f) {
    ShowNotAvailable(s);
  } else {
    DropToDos(s);  // a value below 10 that is none of 0 to 9
  }
}

}  // namespace kx::app
