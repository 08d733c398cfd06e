// SPDX-License-Identifier: MIT
#include "app/main_menu.hpp"

#include <algorithm>
#include <array>

#include "app/draw.hpp"
#include "app/screens.hpp"
#include "platform/cp437.hpp"

namespace kx::app {

namespace {

using platform::Cp437Text;

// The frame's texts in the code page, turned once, when the program is compiled.
constexpr Cp437Text<kMenuTopLeft.size()> kTopLeft{kMenuTopLeft};
constexpr Cp437Text<kMenuTopRight.size()> kTopRight{kMenuTopRight};
constexpr Cp437Text<kMenuLeftFrame.size()> kLeftFrame{kMenuLeftFrame};
constexpr Cp437Text<kMenuBottom.size()> kBottom{kMenuBottom};

constexpr std::size_t LongestRightFrame() {
  std::size_t longest = 0;
  for (const MenuRow& row : kMenuRows) longest = std::max(longest, row.right_frame.size());
  return longest;
}

constexpr auto kRightFrames = [] {
  std::array<Cp437Text<LongestRightFrame()>, kMenuRows.size()> frames{};
  for (std::size_t i = 0; i < kMenuRows.size(); ++i) {
    frames[i] = Cp437Text<LongestRightFrame()>(kMenuRows[i].right_frame);
  }
  return frames;
}();

}  // namespace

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
  Text(out, kTopLeft);
  Colour(out, colour::kLightBlue);
  Text(out, kMenuTitle);
  Colour(out, colour::kBlue);
  Line(out, kTopRight);
  for (std::size_t i = 0; i < kMenuRows.size(); ++i) {
    const MenuRow& row = kMenuRows[i];
    Text(out, kLeftFrame);
    Colour(out, colour::kLightGreen);
    Text(out, row.label);
    Colour(out, colour::kMagenta);
    Text(out, row.item);
    Colour(out, colour::kBlue);
    Line(out, kRightFrames[i]);
  }
  Line(out, kBottom);
  Colour(out, colour::kLightRed);
  Line(out, "                * = Only available if you ordered WCPRO!");
  Colour(out, colour::kCyan);
  return s.prompts.NumberPrompt("                        Enter your selection...", true);
}

}  // namespace kx::app
