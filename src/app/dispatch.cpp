#include <array>
#include <string_view>

#include "app/screens.hpp"

namespace kx::app {

namespace {

enum class Launch { Plain, ClearFirst };

struct UtilityRow {
  float selection;
  std::string_view command;
  Launch variant;
};

// Selections 1 to 9: the utility each starts in the Wildcat! home directory.
constexpr std::array<UtilityRow, 9> kUtilities = {{
    {1.0f, "MAKEWILD.EXE", Launch::ClearFirst},
    {2.0f, "MAKEQUES.EXE", Launch::Plain},
    {3.0f, "MKWCTEXT.EXE", Launch::Plain},
    {4.0f, "WCDRAW.EXE", Launch::Plain},
    {5.0f, "WCFILE.EXE", Launch::Plain},
    {6.0f, "WCMODEM.EXE", Launch::Plain},
    {7.0f, "WCRENUM.EXE -A", Launch::Plain},
    {8.0f, "WCREPAIR.EXE", Launch::Plain},
    {9.0f, "WCPRO.EXE", Launch::Plain},
}};

// Four separate runs: the drive, its root, the home directory, the utility.
// Each is carried out by a new interpreter, and the drive and directory
// they set stay current for the next.
void LaunchUtility(const UtilityRow& row, const LaunchSettings& settings, Services& s) {
  const bool first_variant = row.variant == Launch::ClearFirst;
  system::RunOutcome outcome;
  if (first_variant) outcome.Add(s.runner.Run("CLS"));
  const std::string drive_command = settings.drive_spec;
  const std::string directory_command = (first_variant ? "cd " : "CD ") + settings.home_directory;
  outcome.Add(s.runner.Run(drive_command));
  outcome.Add(s.runner.Run(first_variant ? "cd\\" : "CD \\"));
  outcome.Add(s.runner.Run(directory_command));
  outcome.Add(s.runner.Run(row.command));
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
