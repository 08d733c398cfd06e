// SPDX-License-Identifier: MIT
#include "system/messages.hpp"

#include <array>

namespace kx::system {
namespace {

// Holds the failure and report texts in one constant table and finds them by a 16-bit number. A
// failure code passes through MessageNumber both when its row is built and when FailureMessage
// looks it up, so both sides agree on the key. Phrases that are no failure sit under their own
// constants, within reach of LookupMessage. The returned views point at string literals, so they
// stay valid for the whole run.
struct Message {
  // Not always the failure's own number: run-time error 7 is stored under 0x1007, while 0x9A01 is
  // of another class and stays as it is.
  std::uint16_t number;
  std::string_view text;
};

// A failure's own entry, keyed by its code.
constexpr Message Row(FailureCode code, std::string_view text) { return {MessageNumber(code), text}; }

constexpr std::array<Message, 37> kMessages = {{
    // Run-time errors.
    Row(FailureCode::IllegalFunctionCall, "Illegal function call"),
    Row(FailureCode::Overflow, "Overflow"),
    Row(FailureCode::OutOfMemory, "Out of memory"),
    Row(FailureCode::DivisionByZero, "Division by zero"),
    Row(FailureCode::TypeMismatch, "Type mismatch"),
    Row(FailureCode::OutOfStringSpace, "Out of string space"),
    Row(FailureCode::InputPastEndOfFile, "Input past end of file"),
    // Device errors.
    Row(FailureCode::DeviceTimeout, "Device timeout"),
    Row(FailureCode::DeviceFault, "Device fault"),
    Row(FailureCode::OutOfPaper, "Out of paper"),
    Row(FailureCode::DeviceIoError, "Device I/O error"),
    Row(FailureCode::DeviceUnavailable, "Device unavailable"),
    Row(FailureCode::PermissionDenied, "Permission denied"),
    Row(FailureCode::DiskNotReady, "Disk not ready"),
    Row(FailureCode::DiskMediaError, "Disk-media error"),
    {message::kUnprintable, "Unprintable error"},
    // Phrases of the report and the return prompt.
    {message::kHitAnyKey, "Hit any key to return to system"},
    {message::kIn, " in "},
    {message::kModule, "module "},
    {message::kAtAddress, " at address "},
    Row(FailureCode::Break, "*Break*"),
    // Internal failures.
    Row(FailureCode::StringSpaceCorrupt, "String space corrupt"),
    Row(FailureCode::OutOfStackSpace, "Out of stack space"),
    // Fatal errors.
    Row(FailureCode::RequiresDos210, "Requires DOS 2.10 or later"),
    Row(FailureCode::RunTimeInitialization, "Error during run-time initialization"),
    Row(FailureCode::FatalOutOfMemory, "Out of memory"),
    Row(FailureCode::MemoryArenaError, "DOS memory-arena error"),
    Row(FailureCode::FarHeapCorrupt, "Far heap corrupt"),
    // Low-level faults; these texts carry their own line ends.
    {message::kLowLevelLeadIn, "\r\nrun-time error "},
    Row(FailureCode::StackOverflow, "R6000\r\n- stack overflow\r\n"),
    Row(FailureCode::FloatingPointNotLoaded, "R6002\r\n- floating point not loaded\r\n"),
    Row(FailureCode::IntegerDivideByZero, "R6003\r\n- integer divide by 0\r\n"),
}};

}  // namespace

std::optional<std::string_view> LookupMessage(std::uint16_t number) {
  for (const Message& m : kMessages) {
    // Rows may stand in any order, but the first match wins, so a later row with the same number
    // would never be returned.
    if (m.number == number) return m.text;
  }
  return std::nullopt;
}

std::string_view FailureMessage(FailureCode code) {
  // Run-time error 255 becomes 0x1000 + 255 = 0x10FF, which is kUnprintable itself, and so finds
  // that row without the fallback.
  if (auto text = LookupMessage(MessageNumber(code))) return *text;
  // Dereferenced unchecked, so the kUnprintable row must stay in the table.
  return *LookupMessage(message::kUnprintable);
}

}  // namespace kx::system
