// SPDX-License-Identifier: MIT
#include "system/dosbox_names.hpp"

#include <gtest/gtest.h>

namespace kx::system {
namespace {

using Names = std::vector<std::string>;

struct Case {
  std::string name;
  Names siblings;
  std::optional<std::string> shown;  // nullopt: DOSBox cannot be given the name for sure
};

void Check(const Case& c) { EXPECT_EQ(DosboxShortName(c.name, c.siblings), c.shown) << "[" << c.name << "]"; }

// The short names are those DOSBox 0.74-3's DIR lists for these entries.
TEST(DosboxNames, AnEightThreeNameStaysAndALongNameGetsTheShortNameDosboxShows) {
  const Case cases[] = {
      {"WC30", {}, "WC30"},
      {"wcfile.exe", {"WC30", "RUN.BAT"}, "wcfile.exe"},
      {"A+B", {}, "A+B"},
      {"a!#$&", {}, "a!#$&"},
      {"A^{}~", {}, "A^{}~"},
      {"W C", {}, "WC~1"},
      {"my long dir", {}, "MYLONG~1"},
      {"wildcat30", {}, "WILDCA~1"},
      {"a b.exe", {}, "AB~1.EXE"},
      {"My Prog.exe", {}, "MYPROG~1.EXE"},
      {"  lead", {}, "LEAD~1"},
      {"trail ", {}, "TRAIL~1"},
      {"a.b c", {}, "A~1.BC"},
      {"ab.cdef", {}, "AB~1.CDE"},
      {"xy z.longext", {}, "XYZ~1.LON"},
      {"x y.a b c d", {}, "XY~1.ABC"},
      {"a-b c_d", {}, "A-BC_D~1"},
  };
  for (const Case& c : cases) Check(c);
}

// Entries that compete for one short name are numbered in DOSBox's own
// order, so neither can be named; entries with other prefixes do not count.
TEST(DosboxNames, AShortNameAnotherEntryMayTakeIsNotGuessed) {
  Names nine_longer;
  for (char n = '1'; n <= '9'; ++n) nine_longer.push_back(std::string("WildCat") + n + " x");
  const Names eight_longer(nine_longer.begin(), nine_longer.end() - 1);
  const Case cases[] = {
      {"W C", {"W C", "WC", "WCabcdefgh", "W.C D"}, "WC~1"},
      {"abcdef.g h", {"abcdef1"}, "ABCDEF~1.GH"},
      {"W C", {"W  C"}, std::nullopt},
      {"W C", {"w c"}, std::nullopt},
      {"W C", {"WC.long"}, std::nullopt},
      {"W C.x", {"W C.y"}, std::nullopt},
      {"W C", {"WC~1"}, std::nullopt},
      {"WC~1", {"W C"}, std::nullopt},
      {"wc30", {"WC30"}, std::nullopt},
      {"W C", {"w+c d"}, std::nullopt},  // shortened some way not known here
      {"Wild C", eight_longer, "WILDC~1"},
      {"Wild C", nine_longer, std::nullopt},  // the tenth "WILDCA" becomes "WILDC~10"
  };
  for (const Case& c : cases) Check(c);
}

TEST(DosboxNames, ANameDosboxsShellWouldSplitOrReadSpeciallyHasNone) {
  for (const char* name : {"a,b",
                           "a;b",
                           "a=b",
                           "a[b",
                           "a*b",
                           "a?b",
                           "a\\b",
                           "a:b",
                           "a\"b",
                           "a%b",
                           "a>b",
                           "a|b",
                           "x.y.z",
                           ".hidden",
                           "abc.",
                           " .txt",
                           "\xC3\x84",
                           "\xC3\x84"
                           "bc d",
                           "a\tb",
                           "a,b c"}) {
    Check({name, {}, std::nullopt});
  }
}

}  // namespace
}  // namespace kx::system
