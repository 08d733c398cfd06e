// SPDX-License-Identifier: MIT
#include "system/shell_drop_launch.hpp"

#include <gtest/gtest.h>

#include "system/env_expansion.hpp"

namespace kx::system {
namespace {

// ENV's value as dash expands it: parameters only, the last entry of a
// name, PWD the shell's directory; "~" and other text stay as written.
TEST(EnvExpansion, ParametersAreExpandedAsTheShellWould) {
  const std::vector<std::string> env = {"HOME=/first", "HOME=/home/op", "RC=.shrc", "EMPTY="};
  struct Case {
    const char* value;
    const char* expanded;
  };
  const Case cases[] = {
      {"$HOME/.shrc", "/home/op/.shrc"},
      {"${HOME}/.shrc", "/home/op/.shrc"},
      {"$HOME/$RC", "/home/op/.shrc"},
      {"~/.shrc", "~/.shrc"},
      {"$UNSET/x", "/x"},
      {"${EMPTY}x$", "x$"},
      {"$PWD/rc", "/srv/bbs/rc"},
      {"${HOME:-/d}", "${HOME:-/d}"},  // not a plain name: left as written
      {"$1a", "$1a"},
      {"/etc/shrc", "/etc/shrc"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandParameters(c.value, env, "/srv/bbs"), c.expanded) << c.value;
}

TEST(ShellDepth, TheInheritedDepthPlusOne) {
  struct Case {
    std::vector<std::string> env;
    const char* depth;
  };
  const Case cases[] = {
      {{}, "1"},
      {{"KALDOREX_SHELL=1"}, "2"},
      {{"KALDOREX_SHELL=41"}, "42"},
      {{"KALDOREX_SHELL=x"}, "1"},
      {{"KALDOREX_SHELL="}, "1"},
      {{"KALDOREX_SHELL=-3"}, "1"},
      {{"KALDOREX_SHELL=99999999999"}, "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextShellDepth(c.env), c.depth) << (c.env.empty() ? "" : c.env[0]);
}

}  // namespace
}  // namespace kx::system
