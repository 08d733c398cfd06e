// SPDX-License-Identifier: MIT
#include "app/main_menu.hpp"

#include "app/draw.hpp"
#include "app/screens.hpp"
#include "platform/cp437.hpp"

namespace kx::app {

using platform::Cp437FromUtf8;

float ShowMainMenu(Services& s) {
  TextConsole& out = s.console;
  // The menu's own order of calls from the PC: mode 0 around the clear.
  // Colour text is the only mode here, so both change nothing; each is
  // still a service call, where a failure would be reported.
  out.SelectTextMode(0);
  out.ClearScreen();
  out.SelectTextMode(0);
  Colour(out, colour::kLightCyan);
  BlankLines(out, 3);
  Text(out, "                         Current Date: ");
  Line(out, out.DateText());
  Colour(out, colour::kBlue);
  Text(out, Cp437FromUtf8(kMenuTopLeft));
  Colour(out, colour::kLightBlue);
  Text(out, kMenuTitle);
  Colour(out, colour::kBlue);
  Line(out, Cp437FromUtf8(kMenuTopRight));
  for (const MenuRow& row : kMenuRows) {
    Text(out, Cp437FromUtf8(kMenuLeftFrame));
    Colour(out, colour::kLightGreen);
    Text(out, row.label);
    Colour(out, colour::kMagenta);
    Text(out, row.item);
    Colour(out, colour::kBlue);
    Line(out, Cp437FromUtf8(row.right_frame));
  }
  Line(out, Cp437FromUtf8(kMenuBottom));
  Colour(out, colour::kLightRed);
  Line(out, "                * = Only available if you ordered WCPRO!");
  Colour(out, colour::kCyan);
  return s.prompts.NumberPrompt("                        Enter your selection...", true);
}

}  // namespace kx::app
