// The front end's screens and steps, each drawn from a clear screen.
#pragma once

#include "app/launch_settings.hpp"
#include "system/startup.hpp"

namespace kx::app {

using system::Services;

// The program's main routine: set-up, title, about, then the main loop.
// Answers given in `preset` are typed in for their questions.
void MainRoutine(Services& s, const PresetAnswers& preset = {});

LaunchSettings RunSetupDialogue(Services& s, const PresetAnswers& preset = {});
void ShowTitleScreen(Services& s);
void ShowAboutScreen(Services& s);
// Draws the main menu and reads the selection.
float ShowMainMenu(Services& s);
void Dispatch(float selection, const LaunchSettings& settings, Services& s);

void DropToDos(Services& s);
void ShowNotAvailable(Services& s);
[[noreturn]] void ShowExitScreenAndEnd(Services& s);

}  // namespace kx::app
