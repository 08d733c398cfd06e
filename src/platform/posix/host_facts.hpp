// SPDX-License-Identifier: MIT
// The host's small facts: the date and the pauses, the environment and the
// working directory, the locale's character set, whether colours are wanted.
#pragma once

#include <string>
#include <vector>

#include "platform/host.hpp"

namespace kx::platform {

class PosixClock : public Clock {
 public:
  LocalDate Today() override;
  void Pause(int milliseconds) override;
};

class PosixEnvironment : public Environment {
 public:
  PosixEnvironment();
  const std::vector<std::string>& Entries() const override { return entries_; }
  std::string WorkingDirectory() const override { return cwd_; }
  const std::string& notice() const { return notice_; }

 private:
  std::vector<std::string> entries_;
  std::string notice_;
  std::string cwd_ = "/";
};

// The character set of the locale the environment names, read the way
// setlocale picks it (LC_ALL, then LC_CTYPE, then LANG) without loading the
// locale itself, which would cost the start a good part of its time.
bool LocaleIsUtf8();

// NO_COLOR set to any text asks for no colours (no-color.org).
bool ColoursWanted();

}  // namespace kx::platform
