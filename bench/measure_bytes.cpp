// SPDX-License-Identifier: MIT
// Bytes on the wire: every screen against ncurses and the lower bound, the
// prompt's echo, and what a slow serial line makes of those bytes.
#include <cstdio>

#include "bench/measures.hpp"
#include "bench/screen_bytes.hpp"
#include "support/vterm_readback.hpp"

namespace kx::bench {

namespace {

// Seconds `bytes` take on a serial line of `baud`: ten bits a byte (start, eight data bits, stop).
double LinkSeconds(double bytes, int baud) { return bytes * 10.0 / baud; }

// The erase before a screen's paint: no painter sends less than ESC [ 2 J.
constexpr double kLeastErase = 4;

}  // namespace

// Both paints are read back through libvterm: a figure counts only for a
// paint that shows the screen.
void MeasureScreenBytes() {
  struct Sent {
    double ours, bound;
  };
  Sent menu{}, title{};
  for (const ScreenSample& s : DrawEveryScreen()) {
    std::string ncurses_sent;
    const double ncurses = static_cast<double>(NcursesBytes(s.screen, &ncurses_sent));
    const double bound = static_cast<double>(LowerBoundBytes(s.screen, s.start_cursor));
    const double ours = static_cast<double>(s.paint_bytes);
    const std::string theirs_wrong = test::PaintDifference(ncurses_sent, s.screen.grid());
    const std::string ours_wrong = test::PaintDifference(s.paint_sent, s.screen.grid());
    if (!theirs_wrong.empty())
      std::fprintf(stderr, "ncurses' paint of %s differs at %s\n", s.name.c_str(), theirs_wrong.c_str());
    if (!ours_wrong.empty())
      std::fprintf(stderr, "the paint of %s differs at %s\n", s.name.c_str(), ours_wrong.c_str());
    // The banner screens are runs of block glyphs, where ncurses' REP helps it most.
    const bool banners = s.name == "title" || s.name == "about" || s.name == "exit";
    const double goal = banners ? 1.0 : 0.85;
    char goal_text[32];
    std::snprintf(goal_text, sizeof goal_text, "<= %.2g ncurses", goal);
    Add({"bytes: " + s.name, ours, ncurses, "ncurses", "B", goal_text,
         ours <= goal * ncurses && theirs_wrong.empty() && ours_wrong.empty()});
    Add({"bytes: " + s.name, ours, bound, "lower bound", "B", "<= 1.015 bound", ours <= 1.015 * bound});
    Add({"bytes: " + s.name + ", all sent", static_cast<double>(s.program_bytes), 0, "", "B", "-", true});
    const Sent sent{static_cast<double>(s.program_bytes), bound + kLeastErase};
    if (s.name == "main menu") menu = sent;
    if (s.name == "title") title = sent;
  }
  const PromptBytes p = MeasurePromptBytes();
  Add({"bytes: identical repaint", static_cast<double>(p.identical_repaint), 0, "", "B", "0",
       p.identical_repaint == 0});
  // The floor of an echo is the character itself: one byte.
  Add({"bytes: one typed character's echo", static_cast<double>(p.one_character_echo), 1, "the character", "B",
       "<= 1 floor", p.one_character_echo <= 1});
  Add({"bytes: 255 characters pasted", static_cast<double>(p.paste_255), 255, "255 characters", "B", "<= 1.1*255+64",
       static_cast<double>(p.paste_255) <= 1.1 * 255 + 64});
  Add({"bytes: redo sequence at the menu", static_cast<double>(p.redo_sequence), 0, "", "B", "-", true});

  // A sysop on a serial line or a modem: all the program sends (erase and
  // cursor included), against the least any painter could (the paint's
  // bound and an erase before it). The round trip is in the typing group.
  for (const int baud : {9600, 2400}) {
    for (const auto& [name, sent] : {std::pair{"main menu", menu}, std::pair{"title", title}}) {
      AddLinkRow(name, baud, sent.ours, sent.bound);
    }
  }
}

// Derived, not measured: the bytes counted above at ten bits a byte.
void AddLinkRow(const std::string& name, int baud, double bytes, double least_bytes) {
  Add({"derived: " + std::to_string(baud) + " baud, " + name + " (B x 10 / baud)", LinkSeconds(bytes, baud),
       LinkSeconds(least_bytes, baud), "tight bound", "s", "-", true});
}

double LeastScreenBytes(const std::string& screen) {
  for (const ScreenSample& s : DrawEveryScreen()) {
    if (s.name == screen) return static_cast<double>(LowerBoundBytes(s.screen, s.start_cursor)) + kLeastErase;
  }
  return 0;
}

}  // namespace kx::bench
