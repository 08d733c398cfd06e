// SPDX-License-Identifier: MIT
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kx::app {
namespace {

using Action = CommandLine::Action;

// One row of the table: the arguments without the program's name, and what the parse must make of
// them. `home` and `drive` are optionals so that an option not given (no value) differs from one
// given an empty value: {"--home", ""} must yield "", not an absent answer.
struct Case {
  std::vector<std::string_view> args;
  Action action;
  std::optional<std::string> home;
  std::optional<std::string> drive;
  std::string misuse;
};

TEST(CommandLine, ActionsAnswersAndMisuses) {
  const Case cases[] = {
      {{}, Action::Run, {}, {}, ""},
      {{"--help"}, Action::Help, {}, {}, ""},
      {{"-h"}, Action::Help, {}, {}, ""},
      {{"--version"}, Action::Version, {}, {}, ""},
      {{"--home", "WC30"}, Action::Run, "WC30", {}, ""},
      {{"--drive", "C:"}, Action::Run, {}, "C:", ""},
      {{"--home=WC 30", "--drive=D:"}, Action::Run, "WC 30", "D:", ""},
      {{"--home", ""}, Action::Run, "", {}, ""},
      {{"--home", "--drive"}, Action::Run, "--drive", {}, ""},  // a value is taken as it stands
      {{"--home", "A", "--home", "B"}, Action::Run, "B", {}, ""},
      {{"--home"}, Action::Misuse, {}, {}, "kaldorex: option '--home' needs a value"},
      {{"--bogus"}, Action::Misuse, {}, {}, "kaldorex: unknown option '--bogus'"},
      {{"-x"}, Action::Misuse, {}, {}, "kaldorex: unknown option '-x'"},
      {{"--homes=X"}, Action::Misuse, {}, {}, "kaldorex: unknown option '--homes=X'"},
      {{"WC30"}, Action::Misuse, {}, {}, "kaldorex: unexpected argument 'WC30'"},
      {{"--drive", "C:", "extra"}, Action::Misuse, {}, {}, "kaldorex: unexpected argument 'extra'"},
      {{"--bogus", "--help"}, Action::Misuse, {}, {}, "kaldorex: unknown option '--bogus'"},
      {{"--help", "--bogus"}, Action::Help, {}, {}, ""},
      // "--" ends the options; the program takes no operands, so what follows is refused.
      {{"--"}, Action::Run, {}, {}, ""},
      {{"--home", "A", "--"}, Action::Run, "A", {}, ""},
      {{"--", "WC30"}, Action::Misuse, {}, {}, "kaldorex: unexpected argument 'WC30'"},
      {{"--", "--help"}, Action::Misuse, {}, {}, "kaldorex: unexpected argument '--help'"},
      {{"--", "--"}, Action::Misuse, {}, {}, "kaldorex: unexpected argument '--'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets keep an empty argument visible in a failure message: {"--home", ""} is shown as
    // [--home][].
    for (const auto a : c.args) shown += "[" + std::string(a) + "]";
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.misuse, c.misuse) << shown;
    // Answers are compared for Run rows only. In the other rows the two {} are fillers, so
    // {"--drive", "C:", "extra"} does not settle whether the "C:" read before the misuse is kept.
    if (c.action == Action::Run) {
      EXPECT_EQ(line.answers.home_directory, c.home) << shown;
      EXPECT_EQ(line.answers.drive_spec, c.drive) << shown;
    }
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  for (const char* option : {"--home DIR", "--drive X:", "-h, --help", "--version"}) {
    EXPECT_NE(UsageText().find(option), std::string_view::npos) << option;
  }
  // 16 characters take in the blank after the name, so a longer word that merely begins with it
  // does not pass.
  EXPECT_EQ(UsageText().substr(0, 16), "Usage: kaldorex ");
}

TEST(CommandLine, UsageEndsByNamingTheManualPage) {
  const std::string_view usage = UsageText();
  ASSERT_EQ(usage.back(), '\n');
  // The search starts at size - 2 to step over the closing newline, and + 1 moves past the newline
  // it finds. For "a\nbc\n" (size 5) it starts at 3, finds 1 and leaves "bc\n". In a text of one
  // line rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  const std::string_view last = usage.substr(usage.rfind('\n', usage.size() - 2) + 1);
  EXPECT_NE(last.find("kaldorex(1)"), std::string_view::npos) << last;
  EXPECT_NE(last.find("man kaldorex"), std::string_view::npos) << last;
}

TEST(CommandLine, VersionIsTheVersionACopyrightAndTheLicence) {
  // The number is passed in, so the expected text does not change with the program's own version.
  EXPECT_EQ(VersionText("9.99"),
            "kaldorex 9.99\n"
            "Copyright (c) 2026 The KALDOREX developers\n"
            "License: MIT <https://opensource.org/license/mit>\n");
}

}  // namespace
}  // namespace kx::app
