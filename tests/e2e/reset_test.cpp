// SPDX-License-Identifier: MIT
// What the reset after a child puts back, as a real terminal (tmux) reports
// its own state: at the menu again, and after the end.
#include "e2e/e2e_common.hpp"
#include "e2e/tmux_session.hpp"

namespace kx::e2e {
namespace {

// A utility that leaves a terminal mode on: the menu paints in the
// program's modes again, and the operator's shell gets the terminal
// without it (with insert mode on, its recalled command line is typed over).
TEST(Reset, AModeAUtilityLeftOnIsOffAtTheMenuAndAfterTheEnd) {
  struct Case {
    const char* name;
    const char* sequence;  // printf text
    const char* flag;      // tmux's format for the mode
  };
  const Case cases[] = {
      {"insert mode", "\\033[4h", "#{insert_flag}"},
      {"alternate screen", "\\033[?1049h", "#{alternate_on}"},
      {"mouse reports", "\\033[?1000h", "#{mouse_standard_flag}"},
  };
  for (const Case& c : cases) {
    BbsTree bbs;
    WriteExecutable(bbs.drive + "/WC30/WCFILE",
                    std::string("#!/bin/sh\nprintf '") + c.sequence + "'\necho ran > '" + bbs.marker + "'\n");
    auto env = bbs.Environment();
    SetValue(env, "TERM", "tmux-256color");
    TmuxSession tmux;
    ASSERT_TRUE(tmux.Start(env, {ProgramUnderTest()})) << c.name;
    GoToMenu(tmux);
    ASSERT_EQ(tmux.Display(c.flag), "0") << c.name;
    tmux.Type("5\r");
    ASSERT_TRUE(tmux.WaitUntil([&] { return !ReadFile(bbs.marker).empty(); })) << c.name;
    ASSERT_TRUE(tmux.WaitForText("Enter your selection...?")) << c.name << "\n" << tmux.Screen();
    EXPECT_TRUE(tmux.WaitUntil([&] { return tmux.Display(c.flag) == "0"; })) << c.name << ": on at the menu";
    tmux.Type("0\r");
    ASSERT_TRUE(tmux.WaitForText("Press any key to EXIT")) << c.name << "\n" << tmux.Screen();
    // A key typed while the exit screen still discards what came before it
    // is lost: one more follows until the program ends.
    bool ended = false;
    for (int i = 0; i < 10 && !ended; ++i) {
      tmux.Type("k");
      ended = tmux.WaitForEnd(1000);
    }
    ASSERT_TRUE(ended) << c.name << "\n" << tmux.Screen();
    const std::string status = tmux.Display("#{pane_dead_status}");
    EXPECT_TRUE(status == "0" || status.empty()) << c.name << ": ended with " << status;
    EXPECT_EQ(tmux.Display(c.flag), "0") << c.name << ": left on for the operator's shell";
  }
}

}  // namespace
}  // namespace kx::e2e
