// SPDX-License-Identifier: MIT
// The error report written when a service fails.
#pragma once

#include <string>

#include "platform/failure.hpp"

namespace kx::system {

inline constexpr std::string_view kModuleName = "KALDOREX";

// The report's text: CR LF, the message, for run-time errors and internal
// failures the location, then CR LF.
std::string ErrorReportText(const platform::Failure& failure);

}  // namespace kx::system
