// SPDX-License-Identifier: MIT
#include "app/draw.hpp"
#include "app/screens.hpp"

namespace kx::app {

void DropToDos(Services& s) {
  TextConsole& out = s.console;
  out.ClearScreen();
  BlankLines(out, 3);
  Colour(out, colour::kYellow);
  Line(out, "Type EXIT to return to KALDOREX!");
  // The menu comes next, and it clears the screen first.
  s.runner.Run("COMMAND.COM", system::NextScreen::Clears);
}

void ShowNotAvailable(Services& s) {
  TextConsole& out = s.console;
  out.ClearScreen();
  BlankLines(out, 5);
  Colour(out, colour::kBlinkingLightGreen);
  Indent(out, 28);
  Line(out, "OPTION NOT AVAILABLE!");
  Colour(out, colour::kMagenta);
  Indent(out, 25);
  // Too long for the row after the indent: it moves to the next row.
  Line(out, "    If you find something that I forgot to include, please NOTIFY me ASAP!");
  Colour(out, colour::kRed);
  Indent(out, 32);
  Line(out, "Press any key");
  s.keyboard.KeyWait();
}

void ShowExitScreenAndEnd(Services& s) {
  TextConsole& out = s.console;
  out.ClearScreen();
  NameHeading(out);
  Banner(out, IsBanner());
  Colour(out, colour::kBlue);
  Banner(out, SharewareBanner());
  Colour(out, colour::kMagenta);
  Indent(out, 30);
  Line(out, "Press any key to EXIT");
  s.keyboard.KeyWait();
  // Dispatch does not return after this screen, so if NormalEnd came back, selection 0 would run
  // on into DropToDos.
  s.NormalEnd();
}

}  // namespace kx::app
