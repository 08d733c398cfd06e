// SPDX-License-Identifier: MIT
// The error report's colours after a launch: where the program still knows
// what its cells hold (only built-in steps ran, and they wrote nothing), the
// report takes the colours at its cells, as with no launch; after a real
// child, whose output is not known, the colours the console was using.
#include "e2e/e2e_common.hpp"

namespace kx::e2e {
namespace {

constexpr std::string_view kIllegalFunctionCall = "Illegal function call";

// The row and column where `text` starts on the screen.
std::optional<std::pair<int, int>> Find(const PtySession& pty, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    const std::size_t col = pty.Row(row).find(text);
    if (col != std::string::npos) return std::pair{row, static_cast<int>(col) + 1};
  }
  return std::nullopt;
}

std::string Colours(const CellView& cell) { return std::to_string(cell.fg) + "/" + std::to_string(cell.bg); }

// A home directory so long that the directory command is longer than a
// command may be: the launch fails after the commands before it ran. With
// selection 5 they are built-in steps that write nothing, so every cell is
// still known; selection 1 clears the screen first (the interpreter's CLS,
// written as a child's output would be). The menu wrote its prompt, and
// cleared its screen, in other colours: after selection 5 the report shows
// the clear's colours, those of its cells (as the rest of its row still
// shows them), after selection 1 the prompt's, the ones in use.
TEST(ReportColours, AfterALaunchTheReportTakesTheColoursAtItsCellsOrTheConsolesOwn) {
  for (const char* selection : {"5", "1"}) {
    const bool cells_known = std::string_view(selection) == "5";
    BbsTree bbs;
    const std::string home(122, 'H');
    PtySession pty;
    pty.Start(bbs.Environment(), "/");
    GoToMenu(pty, home);
    const auto prompt = Find(pty, "Enter your selection...?");
    ASSERT_TRUE(prompt) << pty.ScreenText();
    const std::string console_colours = Colours(pty.Cell(prompt->first, prompt->second));
    pty.Type(std::string(selection) + "\r");
    ASSERT_TRUE(pty.WaitForText(kIllegalFunctionCall)) << selection << "\n" << pty.ScreenText();
    pty.Settle(100);
    const auto report = Find(pty, kIllegalFunctionCall);
    ASSERT_TRUE(report) << pty.ScreenText();
    const std::string cell_colours = Colours(pty.Cell(report->first, 80));
    const std::string want = cells_known ? cell_colours : console_colours;
    for (int i = 0; i < static_cast<int>(kIllegalFunctionCall.size()); ++i) {
      EXPECT_EQ(Colours(pty.Cell(report->first, report->second + i)), want)
          << "selection " << selection << ": column " << report->second + i << " of the report on row " << report->first
          << "\n"
          << pty.ScreenText();
    }
    EndAtReturnPrompt(pty, kStatusAfterError);
  }
}

}  // namespace
}  // namespace kx::e2e
