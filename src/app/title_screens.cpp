// SPDX-License-Identifier: MIT
#include "app/draw.hpp"
#include "app/screens.hpp"

namespace kx::app {

namespace {

// KeyWait paints what is drawn before it blocks, but a key already queued ends the pause at once,
// perhaps with the screen unpainted. Ctrl+Break does not end it, and the end of redirected input
// throws NormalEnd from here.
void PressAnyKey(Services& s) {
  Colour(s.console, colour::kMagenta);
  BlankLines(s.console, 1);
  Indent(s.console, 32);
  Line(s.console, "Press Any Key");
  s.keyboard.KeyWait();
}

}  // namespace

void ShowTitleScreen(Services& s) {
  TextConsole& out = s.console;
  out.ClearScreen();
  out.SelectTextMode(0);
  NameHeading(out);
  Banner(out, VersionBanner());
  BlankLines(out, 1);
  Colour(out, colour::kLightGreen);
  Line(out, CreditLine());
  Colour(out, colour::kBlue);
  Banner(out, SharewareBanner());
  PressAnyKey(s);
}

void ShowAboutScreen(Services& s) {
  TextConsole& out = s.console;
  out.ClearScreen();
  NameHeading(out);
  Banner(out, AboutText());
  PressAnyKey(s);
}

}  // namespace kx::app
