// SPDX-License-Identifier: MIT
// What the terminal understands, as plain strings and flags: filled from
// TERM's terminfo entry by the platform (terminfo.hpp), read by the
// renderer. The defaults are an xterm-like terminal's.
#pragma once

#include <array>
#include <string>

#include "platform/escape_sequences.hpp"

namespace kx::platform {

struct TerminalCapabilities {
  // SGR parameters, "" where the terminal has none. Foreground and
  // background are indexed by ANSI colour number (setaf/setab); a terminal
  // of 8 colours has no 8-15, and shows a bright foreground as bold.
  std::array<std::string, 16> foreground{"30", "31", "32", "33", "34", "35", "36", "37",
                                         "90", "91", "92", "93", "94", "95", "96", "97"};
  std::array<std::string, 8> background{"40", "41", "42", "43", "44", "45", "46", "47"};
  std::string bold = "1";
  std::string blink = "5";
  // Blink off on its own; without it the pen is set anew from a reset.
  std::string blink_off{escape::kBlinkOffParameter};
  std::string reverse = "7";
  // Whether SGR may be sent at all (the terminal resets its attributes with it).
  bool sgr = true;

  // ED 2, erasing without moving the cursor; "" where only `clear` (which
  // also homes the cursor) is listed.
  std::string erase_display{escape::kEraseDisplay};
  std::string clear = std::string(escape::kCursorHome) + std::string(escape::kEraseDisplay);

  // Cursor visibility and shape; "" where the terminal has none.
  std::string cursor_hide{escape::kCursorHide};
  std::string cursor_show{escape::kCursorShow};
  std::string shape_normal{escape::kShapeUnderline};  // steady underline
  std::string shape_insert{escape::kShapeBlock};      // steady block
  std::string shape_default{escape::kShapeDefault};   // the terminal's own, at the end
  // The shapes are cvvis/cnorm: each also shows the cursor, and hiding it
  // (civis) loses the shape.
  bool shape_shows_cursor = false;

  // For the reset of a child's terminal state (ChildResetSequence).
  bool vt100_class = true;            // CSI cursor addressing and DECSTBM
  std::string exit_alternate{};       // rmcup
  std::string keys_normal{};          // rmkx
  std::string cursor_shown{};         // cnorm
  bool has_cursor_hiding = true;      // civis or cnorm listed
  std::string scroll_region_reset{};  // csr over the whole screen
  bool has_scroll_region = true;      // csr listed
  std::string attributes_off{};       // sgr0
  std::string autowrap_on{};          // smam
  bool has_autowrap = true;           // am
  std::string insert_off{};           // rmir
  std::string bracketed_paste_off{};  // BD
};

// NO_COLOR: no colour, and no bold or reverse standing in for one; blink stays.
TerminalCapabilities WithoutColours(TerminalCapabilities caps);

// The terminal handed back: attributes reset, the terminal's default
// cursor shape, cursor shown (escape::kHandBack with the defaults).
std::string HandBackSequence(const TerminalCapabilities& caps);

// The sequence that puts back what a child may have changed beyond
// termios: alternate screen off, mouse reporting off, bracketed paste off,
// cursor keys and keypad normal, cursor shown, scroll region reset, origin
// mode off, autowrap on, insert mode off, G0 ASCII and shifted in,
// attributes reset. The entry's own strings where it lists them; the xterm
// form where it lists none but a VT100-class terminal takes it; nothing for
// what the entry shows the terminal lacks, but for the alternate screen and
// the mouse reports: a child may have set xterm's under an entry without
// them (TERM=linux or vt220 inside a multiplexer), and a VT100-class
// terminal that lacks a DEC private mode ignores its reset. SI goes to
// every terminal: a control character one without character sets ignores.
std::string ChildResetSequence(const TerminalCapabilities& caps);

}  // namespace kx::platform
