// SPDX-License-Identifier: MIT
// The front end's screens and steps, each drawn from a clear screen.
// Each group below says the file that defines it.
#pragma once

#include "app/launch_settings.hpp"
#include "system/startup.hpp"

namespace kx::app {

using system::Services;

// flow.cpp: the program's main routine: set-up, title, about, then the main
// loop. Answers given in `preset` are typed in for their questions.
void MainRoutine(Services& s, const PresetAnswers& preset = {});

// setup_dialogue.cpp
LaunchSettings RunSetupDialogue(Services& s, const PresetAnswers& preset = {});

// title_screens.cpp
void ShowTitleScreen(Services& s);
void ShowAboutScreen(Services& s);

// main_menu.cpp: draws the main menu and reads the selection.
float ShowMainMenu(Services& s);

// dispatch.cpp
void Dispatch(float selection, const LaunchSettings& settings, Services& s);

// action_screens.cpp
void DropToDos(Services& s);
void ShowNotAvailable(Services& s);
[[noreturn]] void ShowExitScreenAndEnd(Services& s);

}  // namespace kx::app
