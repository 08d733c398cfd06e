#include "system/messages.hpp"

#include <array>

namespace kx::system {
namespace {

struct Message {
  std::uint16_t number;
  std::string_view text;
};

constexpr std::array<Message, 37> kMessages = {{
    // Run-time errors.
    {0x1000 + 5, "Illegal function call"},
    {0x1000 + 6, "Overflow"},
    {0x1000 + 7, "Out of memory"},
    {0x1000 + 11, "Division by zero"},
    {0x1000 + 13, "Type mismatch"},
    {0x1000 + 14, "Out of string space"},
    {0x1000 + 62, "Input past end of file"},
    // Device errors.
    {0x1000 + 24, "Device timeout"},
    {0x1000 + 25, "Device fault"},
    {0x1000 + 27, "Out of paper"},
    {0x1000 + 57, "Device I/O error"},
    {0x1000 + 68, "Device unavailable"},
    {0x1000 + 70, "Permission denied"},
    {0x1000 + 71, "Disk not ready"},
    {0x1000 + 72, "Disk-media error"},
    {message::kUnprintable, "Unprintable error"},
    // Phrases of the report and the return prompt.
    {message::kHitAnyKey, "Hit any key to return to system"},
    {message::kIn, " in "},
    {message::kModule, "module "},
    {message::kAtAddress, " at address "},
    {message::kBreak, "*Break*"},
    {message::kEndedWithStatus, " ended with status "},
    {message::kEndedBySignal, " ended by signal "},
    {message::kReturnToMenu, "Press any key to return to the menu"},
    {message::kNotADirectory, " is not a directory; "},
    {message::kNotADrive, ": is not a drive"},
    // Internal failures.
    {0x9000, "String space corrupt"},
    {0x9007, "Out of stack space"},
    // Fatal errors.
    {0x9800, "Requires DOS 2.10 or later"},
    {0x9801, "Error during run-time initialization"},
    {0x9802, "Out of memory"},
    {0x9803, "DOS memory-arena error"},
    {0x9804, "Far heap corrupt"},
    // Low-level faults; these texts carry their own line ends.
    {0x9AFF, "\r\nrun-time error "},
    {0x9A00, "R6000\r\n- stack overflow\r\n"},
    {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
}};

}  // namespace

FailureClass ClassOf(std::uint16_t code) {
  if (code >= 1 && code <= 255) return FailureClass::RunTimeError;
  switch (code >> 8) {
    case 0x80: return FailureClass::Phrase;
    case 0x90: return FailureClass::InternalFailure;
    case 0x98: return FailureClass::FatalError;
    case 0x9A: return FailureClass::LowLevelFault;
    default: return FailureClass::Other;
  }
}

std::optional<std::string_view> LookupMessage(std::uint16_t number) {
  for (const Message& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return std::nullopt;
}

std::string_view FailureMessage(std::uint16_t code) {
  const auto number = static_cast<std::uint16_t>(ClassOf(code) == FailureClass::RunTimeError ? message::kRunTimeBase + code : code);
  if (auto text = LookupMessage(number)) return *text;
  return *LookupMessage(message::kUnprintable);
}

}  // namespace kx::system
