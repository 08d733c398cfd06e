// SPDX-License-Identifier: MIT
// The child reset built from the capabilities, and the capabilities read
// from the terminfo entries installed with the system (Debian ncurses-base).
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/escape_sequences.hpp"
#include "platform/terminal_capabilities.hpp"
#include "platform/posix/terminfo.hpp"

namespace kx::platform {
namespace {

// Every part in its xterm form.
const std::string kXtermReset =
    "\x1b[?1049l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?1l\x1b>\x1b[?25h\x1b[r\x1b[?6l\x1b[?7h"
    "\x1b[4l\x1b(B\x0f\x1b[0m";
// What a VT100-class terminal without them ignores, sent for a child that
// set xterm's under that entry (inside a multiplexer).
const std::string kXtermScreenAndMouseOff = "\x1b[?1049l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";

TEST(HandBack, WithTheDefaultsIsTheSignalHandlersSequence) {
  EXPECT_EQ(HandBackSequence(TerminalCapabilities{}), escape::kHandBack);
}

TEST(ChildReset, TakesTheEntrysStringsFallsBackToXtermsAndLeavesOutWhatTheTerminalLacks) {
  const struct {
    const char* terminal;
    TerminalCapabilities caps;
    std::string reset;
  } cases[] = {
      {"no entry", {}, kXtermReset},
      {"xterm",
       {.exit_alternate = "\x1b[?1049l\x1b[23;0;0t",
        .keys_normal = "\x1b[?1l\x1b>",
        .cursor_shown = "\x1b[?12l\x1b[?25h",
        .scroll_region_reset = "\x1b[r",
        .attributes_off = "\x1b(B\x1b[m"},
       "\x1b[?1049l\x1b[23;0;0t\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?1l\x1b>\x1b[?12l\x1b[?25h"
       "\x1b[r\x1b[?6l\x1b[?7h\x1b[4l\x1b(B\x0f\x1b(B\x1b[m"},
      // The Linux console's entry: no alternate screen, no mouse, no rmkx.
      {"linux",
       {.cursor_shown = "\x1b[?25h\x1b[?0c",
        .scroll_region_reset = "\x1b[r",
        .attributes_off = "\x1b[m\x0f",
        .insert_off = "\x1b[4l"},
       kXtermScreenAndMouseOff +
           "\x1b[?2004l\x1b[?1l\x1b>\x1b[?25h\x1b[?0c\x1b[r\x1b[?6l\x1b[?7h\x1b[4l\x1b(B\x0f\x1b[m\x0f"},
      // A VT100's: no cursor hiding, no alternate screen, no mouse, no insert mode.
      {"vt100",
       {.keys_normal = "\x1b[?1l\x1b>", .has_cursor_hiding = false, .attributes_off = "\x1b[m\x0f"},
       kXtermScreenAndMouseOff + "\x1b[?2004l\x1b[?1l\x1b>\x1b[r\x1b[?6l\x1b[?7h\x1b[4l\x1b(B\x0f\x1b[m\x0f"},
      // ANSI.SYS's: no DEC private modes at all, so only the entry's own
      // strings, and SI.
      {"ansi", {.vt100_class = false, .has_scroll_region = false, .attributes_off = "\x1b[0;10m"}, "\x0f\x1b[0;10m"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChildResetSequence(c.caps), c.reset) << c.terminal;
}

TEST(Terminfo, ReadsWhatEachEntryLists) {
  const auto xterm = ReadTerminfo("xterm-256color");
  ASSERT_TRUE(xterm);
  EXPECT_EQ(xterm->foreground[9], "91");
  EXPECT_EQ(xterm->background[4], "44");
  EXPECT_EQ(xterm->blink_off, "25");
  EXPECT_EQ(xterm->erase_display, "\x1b[2J");
  EXPECT_EQ(xterm->cursor_show, "\x1b[?25h");
  EXPECT_EQ(xterm->shape_normal, "\x1b[4 q");
  EXPECT_EQ(xterm->shape_insert, "\x1b[2 q");
  EXPECT_EQ(xterm->shape_default, "\x1b[0 q");
  EXPECT_EQ(ChildResetSequence(*xterm),
            "\x1b[?1049l\x1b[23;0;0t\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?1l\x1b>"
            "\x1b[?12l\x1b[?25h\x1b[r\x1b[?6l\x1b[?7h\x1b[4l\x1b(B\x0f\x1b(B\x1b[m");

  const auto tmux = ReadTerminfo("tmux-256color");
  ASSERT_TRUE(tmux);
  EXPECT_EQ(tmux->foreground[9], "91");
  EXPECT_EQ(tmux->erase_display, "");  // its clear is home and ED 0
  EXPECT_EQ(tmux->clear, "\x1b[H\x1b[J");

  const auto linux_console = ReadTerminfo("linux");
  ASSERT_TRUE(linux_console);
  EXPECT_EQ(linux_console->foreground[1], "31");
  EXPECT_EQ(linux_console->foreground[9], "");
  EXPECT_EQ(linux_console->bold, "1");
  EXPECT_EQ(linux_console->blink_off, "");
  EXPECT_EQ(linux_console->shape_insert, "\x1b[?25h\x1b[?8c");
  EXPECT_EQ(linux_console->shape_normal, "\x1b[?25h\x1b[?0c");
  EXPECT_TRUE(linux_console->shape_shows_cursor);

  const auto screen = ReadTerminfo("screen");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->foreground[6], "36");
  EXPECT_EQ(screen->shape_normal, "\x1b[34h\x1b[?25h");
  EXPECT_EQ(screen->shape_insert, "\x1b[?25h\x1b[34l");  // its cvvis alone would leave a hidden cursor hidden

  const auto vt100 = ReadTerminfo("vt100");
  ASSERT_TRUE(vt100);
  EXPECT_EQ(vt100->foreground[0], "");
  EXPECT_EQ(vt100->bold, "1");  // the padding left out
  EXPECT_EQ(vt100->cursor_hide, "");
  EXPECT_EQ(vt100->shape_insert, "");

  const auto ansi = ReadTerminfo("ansi");
  ASSERT_TRUE(ansi);
  EXPECT_FALSE(ansi->vt100_class);
  EXPECT_EQ(ChildResetSequence(*ansi), "\x0f\x1b[0;10m");

  EXPECT_FALSE(ReadTerminfo("kx-no-such-terminal"));
  EXPECT_FALSE(ReadTerminfo(""));
}

}  // namespace
}  // namespace kx::platform
