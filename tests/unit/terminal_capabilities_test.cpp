// SPDX-License-Identifier: MIT
// The child reset built from the capabilities, and the capabilities read
// from the terminfo entries installed with the system (Debian ncurses-base).
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/escape_sequences.hpp"
#include "platform/terminal_capabilities.hpp"
#include "platform/terminfo.hpp"

namespace kx::platform {
namespace {

// Every part in its xterm form.
const std::string kXtermReset =
    "\x1b[?1049l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?1l\x1b>\x1b[?25h\x1b[r\x1b[?6l\x1b[?7h"
    "\x1b(B\x1b[0m";

TEST(HandBack, WithTheDefaultsIsTheSignalHandlersSequence) {
  EXPECT_EQ(HandBackSequence(TerminalCapabilities{}), escape::kHandBack);
}

TEST(ChildReset, TakesTheEntrysStringsFallsBackToXtermsAndLeavesOutWhatTheTerminalLacks) {
  TerminalCapabilities xterm;
  xterm.exit_alternate = "\x1b[?1049l\x1b[23;0;0t";
  xterm.keys_normal = "\x1b[?1l\x1b>";
  xterm.cursor_shown = "\x1b[?12l\x1b[?25h";
  xterm.scroll_region_reset = "\x1b[r";
  xterm.attributes_off = "\x1b(B\x1b[m";

  // The Linux console's entry: no alternate screen, no mouse, no rmkx.
  TerminalCapabilities linux_console;
  linux_console.has_alternate = false;
  linux_console.has_mouse = false;
  linux_console.cursor_shown = "\x1b[?25h\x1b[?0c";
  linux_console.scroll_region_reset = "\x1b[r";
  linux_console.attributes_off = "\x1b[m\x0f";

  // A VT100's: no cursor hiding, no alternate screen, no mouse.
  TerminalCapabilities vt100;
  vt100.has_alternate = false;
  vt100.has_mouse = false;
  vt100.has_cursor_hiding = false;
  vt100.keys_normal = "\x1b[?1l\x1b>";
  vt100.attributes_off = "\x1b[m\x0f";

  // ANSI.SYS's: no DEC private modes at all, so only the entry's own strings.
  TerminalCapabilities ansi;
  ansi.vt100_class = false;
  ansi.has_scroll_region = false;
  ansi.attributes_off = "\x1b[0;10m";

  const struct {
    const char* terminal;
    const TerminalCapabilities& caps;
    std::string reset;
  } cases[] = {
      {"no entry", TerminalCapabilities{}, kXtermReset},
      {"xterm", xterm,
       "\x1b[?1049l\x1b[23;0;0t\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?1l\x1b>\x1b[?12l\x1b[?25h"
       "\x1b[r\x1b[?6l\x1b[?7h\x1b(B\x1b(B\x1b[m"},
      {"linux", linux_console, "\x1b[?2004l\x1b[?1l\x1b>\x1b[?25h\x1b[?0c\x1b[r\x1b[?6l\x1b[?7h\x1b(B\x1b[m\x0f"},
      {"vt100", vt100, "\x1b[?2004l\x1b[?1l\x1b>\x1b[r\x1b[?6l\x1b[?7h\x1b(B\x1b[m\x0f"},
      {"ansi", ansi, "\x1b[0;10m"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChildResetSequence(c.caps), c.reset) << c.terminal;
}

TEST(Terminfo, ReadsWhatEachEntryLists) {
  const int fd = STDERR_FILENO;
  const auto xterm = ReadTerminfo("xterm-256color", fd);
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
            "\x1b[?12l\x1b[?25h\x1b[r\x1b[?6l\x1b[?7h\x1b(B\x1b(B\x1b[m");

  const auto tmux = ReadTerminfo("tmux-256color", fd);
  ASSERT_TRUE(tmux);
  EXPECT_EQ(tmux->foreground[9], "91");
  EXPECT_EQ(tmux->erase_display, "");  // its clear is home and ED 0
  EXPECT_EQ(tmux->clear, "\x1b[H\x1b[J");

  const auto linux_console = ReadTerminfo("linux", fd);
  ASSERT_TRUE(linux_console);
  EXPECT_EQ(linux_console->foreground[1], "31");
  EXPECT_EQ(linux_console->foreground[9], "");
  EXPECT_EQ(linux_console->bold, "1");
  EXPECT_EQ(linux_console->blink_off, "");
  EXPECT_EQ(linux_console->shape_insert, "\x1b[?25h\x1b[?8c");
  EXPECT_EQ(linux_console->shape_normal, "\x1b[?25h\x1b[?0c");
  EXPECT_TRUE(linux_console->shape_shows_cursor);

  const auto vt100 = ReadTerminfo("vt100", fd);
  ASSERT_TRUE(vt100);
  EXPECT_EQ(vt100->foreground[0], "");
  EXPECT_EQ(vt100->bold, "1");  // the padding left out
  EXPECT_EQ(vt100->cursor_hide, "");
  EXPECT_EQ(vt100->shape_insert, "");

  const auto ansi = ReadTerminfo("ansi", fd);
  ASSERT_TRUE(ansi);
  EXPECT_FALSE(ansi->vt100_class);
  EXPECT_EQ(ChildResetSequence(*ansi), "\x1b[0;10m");

  EXPECT_FALSE(ReadTerminfo("kx-no-such-terminal", fd));
  EXPECT_FALSE(ReadTerminfo("", fd));
}

}  // namespace
}  // namespace kx::platform
