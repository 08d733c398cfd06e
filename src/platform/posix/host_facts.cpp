// SPDX-License-Identifier: MIT
#include "platform/posix/host_facts.hpp"

#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace kx::platform {

namespace {

// A line that whoever started the program hands it to say with its own
// early lines (the run script's note on the tree it chose): the first
// screen would wipe one written before the program. It is not handed on to
// the children.
constexpr std::string_view kNoticeEntry = "KALDOREX_NOTICE=";

}  // namespace

LocalDate PosixClock::Today() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void PosixClock::Pause(int milliseconds) {
  timespec t{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

PosixEnvironment::PosixEnvironment() {
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with(kNoticeEntry)) {
      notice_ = entry.substr(kNoticeEntry.size());
      continue;
    }
    entries_.emplace_back(entry);
  }
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer)) cwd_ = buffer;
}

bool LocaleIsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (!name) return false;  // the C locale
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

bool ColoursWanted() {
  const char* value = std::getenv("NO_COLOR");
  return !value || !*value;
}

}  // namespace kx::platform
