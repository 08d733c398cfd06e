// SPDX-License-Identifier: MIT
#include "platform/environment_entries.hpp"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

// Order and duplicates matter here: two entries share the name COMSPEC, one differs from them only
// in case, "NOEQUALS" has no '=' and "A=b=c" has two.
const std::vector<std::string> kEntries = {
    "comspec=/lower", "COMSPEC=/first", "COMSPEC=/second", "EMPTY=", "NOEQUALS", "PATH=/bin:/usr/bin", "A=b=c"};

TEST(EnvironmentEntries, FindValueTakesTheFirstEntrySpelledExactly) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> value;
  };
  // "PAT" guards against matching a mere prefix of PATH, and "A" gives "b=c" because the name ends
  // at the first '='.
  const Case cases[] = {{"COMSPEC", "/first"},     {"comspec", "/lower"}, {"EMPTY", ""}, {"NOEQUALS", std::nullopt},
                        {"PATH", "/bin:/usr/bin"}, {"PAT", std::nullopt}, {"A", "b=c"},  {"", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindValue(kEntries, c.name), c.value) << c.name;
    // EntryValue folds a missing name into an empty value, so EMPTY and NOEQUALS both give "" here
    // while FindValue tells them apart.
    EXPECT_EQ(EntryValue(kEntries, c.name), c.value.value_or("")) << c.name;
  }
}

TEST(EnvironmentEntries, SetValueReplacesTheFirstEntryOrAddsOne) {
  // SetValue edits the list in place, so the test works on a copy.
  std::vector<std::string> entries = kEntries;
  SetValue(entries, "COMSPEC", "/new");
  SetValue(entries, "SHELL", "/bin/sh");
  // "COMSP" begins the name COMSPEC but is not equal to it, so it is appended at the end.
  SetValue(entries, "COMSP", "x");
  const std::vector<std::string> expected = {"comspec=/lower", "COMSPEC=/new",  "COMSPEC=/second",
                                             "EMPTY=",         "NOEQUALS",      "PATH=/bin:/usr/bin",
                                             "A=b=c",          "SHELL=/bin/sh", "COMSP=x"};
  EXPECT_EQ(entries, expected);
}

// A shell takes the last of several entries of one name: that is the one
// read, and a value set for it leaves no other entry of the name behind.
TEST(EnvironmentEntries, TheLastEntryIsFoundAndSetOnlyLeavesOne) {
  std::vector<std::string> env = {"ENV=/a", "ENVX=/x", "ENV=/b", "PATH=/bin", "ENV=/c"};
  EXPECT_EQ(FindLastValue(env, "ENV"), "/c");
  EXPECT_EQ(FindLastValue(env, "NONE"), std::nullopt);
  SetOnlyValue(env, "ENV", "/mine");
  EXPECT_EQ(env, (std::vector<std::string>{"ENV=/mine", "ENVX=/x", "PATH=/bin"}));
  SetOnlyValue(env, "NEW", "1");
  EXPECT_EQ(env.back(), "NEW=1");
}

TEST(EnvironmentEntries, EntriesWithPrefixGiveTheRestOfTheNameAndTheValue) {
  // The entry for E has no '=' and is left out, while "g" keeps "/g=h" whole as its value.
  const std::vector<std::string> entries = {"KALDOREX_DRIVE_C=/srv", "KALDOREX_DRIVE_=x", "KALDOREX_DRIVE_DE=/d",
                                            "KALDOREX_DRIVE_E",      "OTHER_DRIVE_F=/f",  "KALDOREX_DRIVE_g=/g=h"};
  const auto found = EntriesWithPrefix(entries, "KALDOREX_DRIVE_");
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  for (const PrefixedEntry& e : found) {
    pairs.emplace_back(e.name_rest, e.value);
    EXPECT_EQ(e.whole, "KALDOREX_DRIVE_" + std::string(e.name_rest) + "=" + std::string(e.value));
  }
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"C", "/srv"}, {"", "x"}, {"DE", "/d"}, {"g", "/g=h"}};
  EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace kx::platform
