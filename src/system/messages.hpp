// SPDX-License-Identifier: MIT
// The message table: every text the program's failures and phrases use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/failure.hpp"

namespace kx::system {

using platform::FailureCode;

// The numbers of the table's entries that are no failure's own text.
namespace message {
inline constexpr std::uint16_t kRunTimeBase = 0x1000;  // run-time error n is looked up as 0x1000 + n
inline constexpr std::uint16_t kUnprintable = 0x10FF;
inline constexpr std::uint16_t kHitAnyKey = 0x8007;
inline constexpr std::uint16_t kIn = 0x8008;
inline constexpr std::uint16_t kModule = 0x800B;
inline constexpr std::uint16_t kAtAddress = 0x800C;
inline constexpr std::uint16_t kLowLevelLeadIn = 0x9AFF;
}  // namespace message

enum class FailureClass { RunTimeError, Phrase, InternalFailure, FatalError, LowLevelFault, Other };

constexpr FailureClass ClassOf(FailureCode code) {
  const std::uint16_t number = platform::NumberOf(code);
  if (number >= 1 && number <= 255) return FailureClass::RunTimeError;
  switch (number >> 8) {
    case 0x80: return FailureClass::Phrase;
    case 0x90: return FailureClass::InternalFailure;
    case 0x98: return FailureClass::FatalError;
    case 0x9A: return FailureClass::LowLevelFault;
    default: return FailureClass::Other;
  }
}

// The number a failure's text has in the table: run-time errors by
// 0x1000 + code, every other class by its code.
constexpr std::uint16_t MessageNumber(FailureCode code) {
  const std::uint16_t number = platform::NumberOf(code);
  return ClassOf(code) == FailureClass::RunTimeError ? static_cast<std::uint16_t>(message::kRunTimeBase + number)
                                                     : number;
}

// The first entry with that number, if the table has one.
std::optional<std::string_view> LookupMessage(std::uint16_t number);

// The text a failure code reports, and "Unprintable error" for a code
// without a row.
std::string_view FailureMessage(FailureCode code);

}  // namespace kx::system
