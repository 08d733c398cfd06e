// SPDX-License-Identifier: MIT
#include "platform/host.hpp"

#include <string.h>

#include <filesystem>

namespace kx::platform {

std::string SignalDescription(int signal_number) {
  const char* text = ::strsignal(signal_number);
  // A null from strsignal would break the string, so signal 200 could read "signal 200".
  return text ? text : "signal " + std::to_string(signal_number);
}

std::string ErrorDescription(int error_number) {
  const char* text = ::strerror(error_number);
  return text ? text : "error " + std::to_string(error_number);
}

bool Environment::IsDirectory(const std::string& path) const {
  // With an error code passed, a failed look-up gives false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace kx::platform
