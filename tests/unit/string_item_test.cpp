// SPDX-License-Identifier: MIT
#include "console/string_item.hpp"

#include <gtest/gtest.h>

namespace kx::console {
namespace {

TEST(StringItem, Answers) {
  struct Case {
    const char* answer;
    std::optional<std::string> item;
  };
  // Blanks outside the quotes go first, so `  ""  ` is empty while `" WC30 "` keeps its inner
  // ones. A quote has meaning only as the first character: `a "b"` stays as typed, but `"a"b` has
  // text after the closing quote and gives nullopt.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"\"\"", ""},
      {"  \"\"  ", ""},
      {"WC30", "WC30"},
      {"  WC30  ", "WC30"},
      {"\" WC30 \"", " WC30 "},
      {"\"a,b\"", "a,b"},
      {"\"open", "open"},
      {"WC30,X", std::nullopt},
      {",", std::nullopt},
      {"\"a\"b", std::nullopt},
      {"\"a\" ,", std::nullopt},
      {"C:\\WC30", "C:\\WC30"},
      {"a \"b\"", "a \"b\""},
      {"\tx", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStringItem(c.answer), c.item) << "answer [" << c.answer << "]";
}

}  // namespace
}  // namespace kx::console
