// SPDX-License-Identifier: MIT
#include "app/screens.hpp"

namespace kx::app {

void MainRoutine(Services& s, const PresetAnswers& preset) {
  s.console.ClearScreen();
  s.console.SelectTextMode(0);
  const LaunchSettings settings = RunSetupDialogue(s, preset);
  ShowTitleScreen(s);
  ShowAboutScreen(s);
  // The loop has no exit of its own, and settings typed once in the set-up dialogue go unchanged
  // to each dispatched selection.
  for (;;) {
    const float selection = ShowMainMenu(s);
    Dispatch(selection, settings, s);
  }
}

}  // namespace kx::app
