// SPDX-License-Identifier: MIT
#include "app/command_line.hpp"

#include <optional>

#include "platform/visible_text.hpp"

namespace kx::app {

namespace {

// Turns the arguments into a CommandLine that tells the caller what to do; nothing here prints or
// exits. ParseCommandLine reads from left to right and stops at the first request for help or the
// version, or at the first error. Options that answer a set-up question are found in a table,
// which links each name to the PresetAnswers member that receives its value.
struct AnswerOption {
  std::string_view name;
  std::optional<std::string> PresetAnswers::*answer;
};

// A new option of this kind needs only a row here and its line in the usage text.
constexpr AnswerOption kAnswerOptions[] = {
    {"--home", &PresetAnswers::home_directory},
    {"--drive", &PresetAnswers::drive_spec},
};

constexpr std::string_view kUsage =
    "Usage: kaldorex [--home DIR] [--drive X:]\n"
    "A full-screen menu of the Wildcat! BBS utilities for the system operator.\n"
    "\n"
    "  --home DIR   answer the home directory question with DIR, as if typed\n"
    "  --drive X:   answer the drive question with X:, as if typed\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "A DOS drive letter L is the host directory in KALDOREX_DRIVE_<L>\n"
    "(C: is / without any).\n"
    "\n"
    "The manual page: kaldorex(1), shown by 'man kaldorex'.\n";

// GNU style: the version, the copyright, the licence.
constexpr std::string_view kCopyright =
    "Copyright (c) 2026 The KALDOREX developers\n"
    "License: MIT <https://opensource.org/license/mit>\n";

// Starts from a fresh CommandLine, so answers read before the error are dropped.
CommandLine Misuse(std::string what) {
  CommandLine line;
  line.action = CommandLine::Action::Misuse;
  line.misuse = "kaldorex: " + std::move(what);
  return line;
}

}  // namespace

std::string_view UsageText() { return kUsage; }
std::string VersionText(std::string_view version) {
  return "kaldorex " + std::string(version) + "\n" + std::string(kCopyright);
}
std::string_view UsageHint() { return "Try 'kaldorex --help' for more information."; }

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended) return Misuse("unexpected argument '" + platform::VisibleText(arg) + "'");
    if (arg == "--") {
      options_ended = true;  // the program takes no operands, so anything after it is refused
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    }
    const AnswerOption* option = nullptr;
    std::optional<std::string_view> value;
    for (const AnswerOption& o : kAnswerOptions) {
      if (arg == o.name) {
        option = &o;
        if (i + 1 == args.size()) return Misuse("option '" + platform::VisibleText(arg) + "' needs a value");
        value = args[++i];
      } else if (arg.starts_with(o.name) && arg.size() > o.name.size() && arg[o.name.size()] == '=') {
        option = &o;
        value = arg.substr(o.name.size() + 1);
      }
      if (option) break;
    }
    if (option) {
      line.answers.*(option->answer) = std::string(*value);
    } else if (arg.starts_with("-") && arg != "-") {
      return Misuse("unknown option '" + platform::VisibleText(arg) + "'");
    } else {
      return Misuse("unexpected argument '" + platform::VisibleText(arg) + "'");
    }
  }
  return line;
}

}  // namespace kx::app
