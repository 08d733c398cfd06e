// SPDX-License-Identifier: MIT
// One key press, as the PC keyboard reports it: a character code or the
// scan code of an extended key.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace kx::platform {

struct Keystroke {
  enum class Kind : std::uint8_t { Character, Extended, CtrlBreak };
  Kind kind = Kind::Character;
  std::uint8_t code = 0;  // character code 1-255, or the scan code of an extended key

  static constexpr Keystroke Char(std::uint8_t c) { return {Kind::Character, c}; }
  static constexpr Keystroke Extended(std::uint8_t scan) { return {Kind::Extended, scan}; }
  static constexpr Keystroke CtrlBreak() { return {Kind::CtrlBreak, 0}; }
  bool IsCharacter() const { return kind == Kind::Character; }
  bool IsExtended() const { return kind == Kind::Extended; }
  bool IsCtrlBreak() const { return kind == Kind::CtrlBreak; }
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// PC keyboard scan codes of the extended keys the program knows.
namespace scan {
inline constexpr std::uint8_t kCtrl2 = 3, kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59, kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr std::uint8_t kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
inline constexpr std::uint8_t kShiftF11 = 135, kCtrlF11 = 137, kAltF11 = 139;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
inline constexpr std::uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kCtrlPrtSc = 114, kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118, kCtrlHome = 119, kCtrlPgUp = 132;
inline constexpr std::uint8_t kAlt1 = 120, kAltEquals = 131;  // Alt with 1-9, 0, minus, equals: 120-131

// Alt with a letter gives the letter key's scan code, A to Z: the keyboard's
// rows Q-P (16-25), A-L (30-38) and Z-M (44-50).
inline constexpr std::array<std::uint8_t, 26> kAltLetters = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};
constexpr bool IsAltLetter(std::uint8_t code) {
  return std::find(kAltLetters.begin(), kAltLetters.end(), code) != kAltLetters.end();
}
constexpr bool IsAltDigitRow(std::uint8_t code) { return code >= kAlt1 && code <= kAltEquals; }
}  // namespace scan

}  // namespace kx::platform
