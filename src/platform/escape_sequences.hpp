// SPDX-License-Identifier: MIT
// The escape sequences the program sends (ECMA-48 / xterm), one home for
// every layer. Where TERM's terminfo entry lists its own string for a
// thing, the renderer takes that one instead (terminal_capabilities.hpp);
// these are the forms of an xterm-like terminal.
//
//   CSI r;c H     CUP, cursor to row r, column c (CSI r H for column 1, CSI H home)
//   CSI n C/D     CUF/CUB, cursor n columns right/left; CR and LF for the next row
//   CSI 2 J       ED, erase the whole display in the current background
//   CSI t;b r     DECSTBM, scroll region rows t..b; CSI r resets it (and homes)
//   CSI n S       SU, scroll the region up n rows
//   CSI ... m     SGR: 0 reset, 1 bold, 5/25 blink on/off, 7 reverse,
//                 30-37/90-97 foreground, 40-47 background
//   CSI ? 25 l/h  DECTCEM, hide/show the cursor
//   CSI ? 1049 l  alternate screen off; CSI ? 1000/1002/1003/1006 l mouse
//                 reports off; CSI ? 2004 l bracketed paste off
//   CSI ? 1 l, ESC >  cursor keys and keypad normal
//   CSI ? 6 l     DECOM off; CSI ? 7 h DECAWM on; ESC ( B  G0 is ASCII
//   CSI 4 l       IRM off: characters replace, not push right (insert mode off)
//   SI            shift in: G0 in use again (after SO chose G1)
//   CSI n SP q    DECSCUSR: 0 terminal default, 2 steady block, 4 steady underline
//   CSI 6 n       DSR, asks for the cursor position report CSI r;c R
//   ESC 7, ESC 8  DECSC/DECRC, save and restore the cursor (with its colours
//                 and character set)
//   CSI K         EL, erase from the cursor to the end of its row
//   BEL           the beep
// REP is never sent: terminals disagree on what it repeats after a
// multi-byte character.
#pragma once

#include <string_view>

namespace kx::platform::escape {

inline constexpr std::string_view kCsi = "\x1b[";
inline constexpr std::string_view kSgrReset = "\x1b[0m";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kEraseDisplay = "\x1b[2J";
inline constexpr std::string_view kScrollRegionReset = "\x1b[r";
inline constexpr std::string_view kCursorHide = "\x1b[?25l";
inline constexpr std::string_view kCursorShow = "\x1b[?25h";
inline constexpr std::string_view kShapeDefault = "\x1b[0 q";
inline constexpr std::string_view kShapeBlock = "\x1b[2 q";
inline constexpr std::string_view kShapeUnderline = "\x1b[4 q";
// SGR 25 on its own, blink off.
inline constexpr std::string_view kBlinkOffParameter = "25";
// DSR: the terminal answers with the cursor position report.
inline constexpr std::string_view kCursorPositionRequest = "\x1b[6n";
// CLS of the built-in interpreter: colours reset, cursor home, display erased.
inline constexpr std::string_view kClearScreen = "\x1b[0m\x1b[H\x1b[2J";
// The xterm forms of a child's terminal state put back (ChildResetSequence).
inline constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";
inline constexpr std::string_view kMouseReportsOff = "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l";
inline constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";
inline constexpr std::string_view kKeysNormal = "\x1b[?1l\x1b>";  // DECCKM reset, DECKPNM
inline constexpr std::string_view kOriginModeOff = "\x1b[?6l";
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kG0Ascii = "\x1b(B";
inline constexpr std::string_view kInsertModeOff = "\x1b[4l";
inline constexpr std::string_view kShiftIn = "\x0f";
inline constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";
inline constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";
inline constexpr std::string_view kEraseToRowEnd = "\x1b[K";
// The terminal handed back: colours reset, the terminal's default cursor
// shape, cursor shown. The renderer's Release sends the same with the
// default capabilities; signal handlers send this one.
inline constexpr std::string_view kHandBack = "\x1b[0m\x1b[0 q\x1b[?25h";

}  // namespace kx::platform::escape
