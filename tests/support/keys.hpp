// SPDX-License-Identifier: MIT
// Key sequences as an xterm sends them, by name, for the unit and
// end-to-end tests.
#pragma once

namespace kx::test::keys {

inline constexpr const char* kEnter = "\r";
inline constexpr const char* kLeft = "\x1b[D";
inline constexpr const char* kRight = "\x1b[C";
inline constexpr const char* kUp = "\x1b[A";
inline constexpr const char* kHome = "\x1b[H";
inline constexpr const char* kEnd = "\x1b[F";
inline constexpr const char* kIns = "\x1b[2~";
inline constexpr const char* kDel = "\x1b[3~";
inline constexpr const char* kCtrlLeft = "\x1b[1;5D";
inline constexpr const char* kCtrlRight = "\x1b[1;5C";
inline constexpr const char* kCtrlEnd = "\x1b[1;5F";
inline constexpr const char* kF1 = "\x1bOP";
inline constexpr const char* kCtrlC = "\x03";
inline constexpr const char* kCtrlD = "\x04";
inline constexpr const char* kCtrlT = "\x14";
inline constexpr const char* kCtrlZ = "\x1a";
inline constexpr const char* kCtrlBackslash = "\x1c";

}  // namespace kx::test::keys
