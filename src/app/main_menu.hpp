// SPDX-License-Identifier: MIT
// The main menu's option rows.
#pragma once

#include <array>
#include <string_view>

namespace kx::app {

struct MenuRow {
  std::string_view label;  // exactly 4 characters
  std::string_view item;
  std::string_view right_frame;  // its spaces pad the item to 32 columns
};

// In screen order: 1 to 10, then 0. Frame texts are UTF-8 here.
inline constexpr std::array<MenuRow, 11> kMenuRows = {{
    {" 1. ", "Configure Wildcat!", "              █▓▒░"},
    {" 2. ", "Make Questionnaires          ", "   █▓▒░"},
    {" 3. ", "Change Wildcat! Prompt's     ", "   █▓▒░"},
    {" 4. ", "Draw *.BBS, *.SCR, *.RIP files", "  █▓▒░"},
    {" 5. ", "Add or modify files on BBS", "      █▓▒░"},
    {" 6. ", "Configure your modem", "            █▓▒░"},
    {" 7. ", "Renumber All Message Conferences", "█▓▒░"},
    {" 8. ", "Repair Wildcat! Database's", "      █▓▒░"},
    {"*9. ", "Start and Configure WCPRO", "       █▓▒░"},
    {"10. ", "Drop to DOS", "                     █▓▒░"},
    {" 0. ", "Exit KALDOREX!", "                  █▓▒░"},
}};

inline constexpr std::string_view kMenuLeftFrame = "              ░▒▓█";
inline constexpr std::string_view kMenuTopLeft = "              ░▒▓█████████████";
inline constexpr std::string_view kMenuTitle = " <MAIN MENU> ";
inline constexpr std::string_view kMenuTopRight = "████████████▓▒░";
inline constexpr std::string_view kMenuBottom = "              ░▒▓██████████████████████████████████████▓▒░";

}  // namespace kx::app
