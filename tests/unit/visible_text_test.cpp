// SPDX-License-Identifier: MIT
#include "platform/visible_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kx::platform {
namespace {

TEST(VisibleText, ControlsAndInvalidBytesShowAsHexAndTheRestAsItIs) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"/srv/bbs", "/srv/bbs"},
      {"C:\\WC30", "C:\\WC30"},                    // a backslash is no control
      {"/no\x1b[2J", "/no\\x1b[2J"},               // the screen's clear
      {"x\x1b]2;OWNED\a", "x\\x1b]2;OWNED\\x07"},  // a window title
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\n", "tab\\x09here\\x0a"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\xc2\\x9b2J"},  // CSI as one C1 character
      {"\xc2\xa0nbsp \xc3\xa9t\xc3\xa9 \xe2\x94\x80", "\xc2\xa0nbsp \xc3\xa9t\xc3\xa9 \xe2\x94\x80"},
      {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},
      {"cut \xe2\x94", "cut \\xe2\\x94"},  // a character cut short at the end
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.text;
}

TEST(VisibleText, MoreThanTheMostIsCutAtACharactersEndWithDots) {
  const std::string most(kMostQuotedBytes, 'a');
  EXPECT_EQ(VisibleText(most), most) << "exactly the most is kept whole";
  EXPECT_EQ(VisibleText(most + "b"), most + "...");
  EXPECT_EQ(VisibleText(std::string(5000, 'T')), std::string(kMostQuotedBytes, 'T') + "...");
  // A two-byte character across the limit is left out whole.
  const std::string before(kMostQuotedBytes - 1, 'a');
  EXPECT_EQ(VisibleText(before + "\xc3\xa9" + "z"), before + "...");
  // The limit counts the quoted bytes, not the escapes they become.
  const std::string escapes(kMostQuotedBytes, '\x1b');
  std::string shown;
  for (std::size_t i = 0; i < kMostQuotedBytes; ++i) shown += "\\x1b";
  EXPECT_EQ(VisibleText(escapes), shown);
}

}  // namespace
}  // namespace kx::platform
