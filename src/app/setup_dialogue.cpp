// SPDX-License-Identifier: MIT
#include <utility>

#include "app/draw.hpp"
#include "app/screens.hpp"

namespace kx::app {

namespace {

constexpr std::string_view kNeedInformation = "I need some information from you about your Wildcat! setup...";

struct Question {
  int heading_colour;
  int instruction_colour;
  std::string_view example;
  std::string_view warning;
  std::string_view prompt;
};

constexpr Question kHomeQuestion = {colour::kRed, colour::kMagenta, "Example of the WC HOME directory: WC30",
                                    "DO NOT INCLUDE THE DRIVE OR ANYTHING ELSE BUT THE DIRECTORY!",
                                    "Please enter your WC HOME directory: "};
constexpr Question kDriveQuestion = {colour::kMagenta, colour::kRed,
                                     "Example of the drive WC is on: C:", "DO NOT INCLUDE THE \\ IN THIS CASE!",
                                     "Please enter the drive letter WC is on: "};

// Asks from a cleared screen until the answer is not empty. A preset
// answer is typed in for the first asking, as the operator would type it.
std::string Ask(Services& s, const Question& q, std::optional<std::string> preset) {
  TextConsole& out = s.console;
  for (;;) {
    out.ClearScreen();
    Colour(out, q.heading_colour);
    BlankLines(out, 3);
    Line(out, kNeedInformation);
    Colour(out, q.instruction_colour);
    BlankLines(out, 1);
    Line(out, q.example);
    Line(out, q.warning);
    if (preset) s.keyboard.TypeAhead(*std::exchange(preset, std::nullopt));
    std::string answer = s.prompts.LinePrompt(q.prompt, false);
    if (!answer.empty()) return answer;
  }
}

}  // namespace

LaunchSettings RunSetupDialogue(Services& s, const PresetAnswers& preset) {
  LaunchSettings settings;
  settings.home_directory = Ask(s, kHomeQuestion, preset.home_directory);
  settings.drive_spec = Ask(s, kDriveQuestion, preset.drive_spec);
  // The key pause, on the drive screen, still in red.
  BlankLines(s.console, 1);
  Indent(s.console, 35);
  Line(s.console, "Key Press");
  s.keyboard.KeyWait();
  return settings;
}

}  // namespace kx::app
