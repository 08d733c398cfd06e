// SPDX-License-Identifier: MIT
#include "system/error_report.hpp"

#include <array>
#include <cstdio>

#include "system/messages.hpp"

namespace kx::system {

// Joins the message for the failure's code with, for two of the failure classes, the module name
// and the failure's segment and offset.
std::string ErrorReportText(const platform::Failure& failure) {
  std::string text = "\r\n";
  text += FailureMessage(failure.code());
  const FailureClass kind = ClassOf(failure.code());
  if (kind == FailureClass::RunTimeError || kind == FailureClass::InternalFailure) {
    std::array<char, 16> address{};
    std::snprintf(address.data(), address.size(), "%04X:%04X", failure.site().segment, failure.site().offset);
    // These look-ups are dereferenced without a test, so the message ids used here must stay known
    // to LookupMessage.
    text += *LookupMessage(message::kIn);
    text += *LookupMessage(message::kModule);
    text += kModuleName;
    text += *LookupMessage(message::kAtAddress);
    text += address.data();
  }
  text += "\r\n";
  return text;
}

}  // namespace kx::system
