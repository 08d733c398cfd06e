// The message table: every text the program's failures and phrases use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::system {

namespace message {
inline constexpr std::uint16_t kRunTimeBase = 0x1000;  // run-time error n is looked up as 0x1000 + n
inline constexpr std::uint16_t kUnprintable = 0x10FF;
inline constexpr std::uint16_t kHitAnyKey = 0x8007;
inline constexpr std::uint16_t kIn = 0x8008;
inline constexpr std::uint16_t kModule = 0x800B;
inline constexpr std::uint16_t kAtAddress = 0x800C;
inline constexpr std::uint16_t kBreak = 0x800D;
// After a launch that failed, on a terminal: "WCFILE.EXE ended with status 3".
inline constexpr std::uint16_t kEndedWithStatus = 0x8020;
inline constexpr std::uint16_t kEndedBySignal = 0x8021;
inline constexpr std::uint16_t kReturnToMenu = 0x8022;
// At start, for a drive mapping that names no directory.
inline constexpr std::uint16_t kNotADirectory = 0x8023;
inline constexpr std::uint16_t kNotADrive = 0x8024;
}  // namespace message

// Failure codes raised by the services.
namespace failure {
inline constexpr std::uint16_t kIllegalFunctionCall = 5;
inline constexpr std::uint16_t kOutOfMemory = 7;
inline constexpr std::uint16_t kInputPastEndOfFile = 62;
inline constexpr std::uint16_t kBreak = 0x800D;
}  // namespace failure

enum class FailureClass { RunTimeError, Phrase, InternalFailure, FatalError, LowLevelFault, Other };

FailureClass ClassOf(std::uint16_t code);

// The first entry with that number, if the table has one.
std::optional<std::string_view> LookupMessage(std::uint16_t number);

// The text a failure code reports: run-time errors by 0x1000 + code, and
// "Unprintable error" for a code without a row.
std::string_view FailureMessage(std::uint16_t code);

}  // namespace kx::system
