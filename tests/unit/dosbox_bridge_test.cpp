// SPDX-License-Identifier: MIT
#include "system/dosbox_bridge.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace kx::system {
namespace {

using Args = std::vector<std::string>;

// Builds the map from environment entries, as FromEnvironment expects them: {'C', "/c"} becomes
// "KALDOREX_DRIVE_C=/c".
DriveMap Drives(const std::vector<std::pair<char, std::string>>& roots) {
  std::vector<std::string> env;
  for (const auto& [letter, root] : roots) env.push_back(std::string("KALDOREX_DRIVE_") + letter + "=" + root);
  return DriveMap::FromEnvironment(env);
}

TEST(DosboxBridge, TextDosboxWouldParseIsRefusedWithOneLineNamingIt) {
  struct Case {
    std::string root;
    std::vector<std::string> current;
    std::string program;
    std::string arguments;
    std::string message;
  };
  const std::string refused = ": DOSBox would not take this path as it stands";
  const Case cases[] = {
      {"/srv/b\"bs", {"WC30"}, "/srv/b\"bs/WC30/WCFILE.EXE", "", "/srv/b\"bs" + refused},
      {"/srv/bbs", {"A>B"}, "/srv/bbs/A>B/WCFILE.EXE", "", "C:\\A>B" + refused},
      {"/srv/bbs", {"A|B"}, "/srv/bbs/WC30/WCFILE.EXE", "", "C:\\A|B" + refused},
      {"/srv/bbs", {"A,B"}, "/srv/bbs/WC30/WCFILE.EXE", "", "C:\\A,B" + refused},
      {"/srv/bbs", {"WC30"}, "/srv/bbs/W<30/WCFILE.EXE", "", "C:\\W<30\\WCFILE.EXE" + refused},
      {"/srv/bbs",
       {"WC30"},
       "/srv/bbs/WC30/WCFILE.EXE",
       "-A >C:\\X",
       "WCFILE.EXE: DOSBox would not take these arguments as they stand"},
      {"/srv/%PATH%", {}, "/srv/%PATH%/WCFILE.EXE", "", "/srv/%PATH%" + refused},
      {"/srv/bbs", {"a\nb"}, "/srv/bbs/WC30/WCFILE.EXE", "", "C:\\a\\x0ab" + refused},
  };
  for (const Case& c : cases) {
    const DriveMap drives = Drives({{'C', c.root}});
    const DosboxCommand command = BuildDosboxCommand({drives, 'C', c.current, c.program, c.arguments});
    const auto* message = std::get_if<std::string>(&command);
    ASSERT_NE(message, nullptr) << c.root << " " << c.program;
    EXPECT_EQ(*message, c.message);
  }
}

TEST(DosboxBridge, EveryMappedLetterIsMountedAndZLast) {
  const DriveMap drives = Drives({{'C', "/c"}, {'Z', "/z"}});
  const DosboxCommand command = BuildDosboxCommand({drives, 'C', {}, "/c/RUN.BAT", "x"});
  const Args* args = std::get_if<Args>(&command);
  ASSERT_NE(args, nullptr);
  // The order is what makes it work: the mounts come before the change to C:, the directory before
  // the program, and EXIT last. A batch file is started with CALL so that control comes back for
  // the EXIT; an .EXE needs none.
  EXPECT_EQ(*args, (Args{"-c", "MOUNT C \"/c\"", "-c", "MOUNT Z \"/z\"", "-c", "C:", "-c", "CD \\", "-c",
                         "CALL C:\\RUN.BAT x", "-c", "EXIT"}));
}

TEST(DosboxBridge, AProgramOutsideTheDrivesGetsAFreeLetterOrAMessage) {
  const DriveMap some = Drives({{'C', "/c"}});
  const DosboxCommand outside = BuildDosboxCommand({some, 'C', {}, "/opt/dos/TOOL.EXE", ""});
  const Args* args = std::get_if<Args>(&outside);
  ASSERT_NE(args, nullptr);
  // Each command takes two elements, "-c" and its text, so the texts sit at odd places: 1 mounts
  // C, 3 mounts Y, 5 and 7 set the drive and directory, 9 starts the program.
  EXPECT_EQ(args->at(3), "MOUNT Y \"/opt/dos\"");
  EXPECT_EQ(args->at(9), "Y:\\TOOL.EXE");

  std::vector<std::pair<char, std::string>> all;
  // Z is left unmapped and still does not count as free: with A to Y taken the program is refused.
  for (char letter = 'A'; letter <= 'Y'; ++letter) all.push_back({letter, std::string("/d") + letter});
  const DriveMap full = Drives(all);
  const DosboxCommand none = BuildDosboxCommand({full, 'C', {}, "/opt/dos/TOOL.EXE", ""});
  ASSERT_TRUE(std::holds_alternative<std::string>(none));
  EXPECT_EQ(std::get<std::string>(none), "TOOL.EXE: no drive letter is free for its directory in DOSBox");
}

// DOSBox's shell splits "C:\\W C\\RUN.BAT" at the blank; its drive knows the
// directory by the short name it makes up, and that is the name that goes in.
TEST(DosboxBridge, ANameThatIsNoDosNameGoesInByDosboxsShortName) {
  char pattern[] = "/tmp/kx-dosbox.XXXXXX";
  const std::filesystem::path root(::mkdtemp(pattern));
  const std::string c = (root / "c").string();
  // The entries have to exist on disk, because the short name depends on what else is in the
  // directory. The last part of this test changes the outcome by adding a directory, with the same
  // drive map.
  std::filesystem::create_directories(root / "c" / "W C");
  std::ofstream(root / "c" / "W C" / "RUN.BAT") << "@ECHO OFF\r\n";
  const DriveMap drives = Drives({{'C', c}});
  const DosboxCommand command = BuildDosboxCommand({drives, 'C', {"W C"}, root / "c" / "W C" / "RUN.BAT", "x"});
  const Args* args = std::get_if<Args>(&command);
  // The text after << is evaluated only when the check fails. On success the variant holds the
  // list, and this std::get would throw.
  ASSERT_NE(args, nullptr) << std::get<std::string>(command);
  EXPECT_EQ(*args, (Args{"-c", "MOUNT C \"" + c + "\"", "-c", "C:", "-c", "CD \\WC~1", "-c", "CALL C:\\WC~1\\RUN.BAT x",
                         "-c", "EXIT"}));

  // The host directory goes into the quoted MOUNT with its blank untouched; only the program's
  // name is typed at the DOS prompt and needs a short form. "My Tool" without its blank has six
  // letters, which with "~1" just fill the eight.
  const DosboxCommand outside = BuildDosboxCommand({drives, 'C', {}, "/opt/dos tools/My Tool.exe", ""});
  ASSERT_TRUE(std::holds_alternative<Args>(outside));
  EXPECT_EQ(std::get<Args>(outside).at(3), "MOUNT Y \"/opt/dos tools\"");
  EXPECT_EQ(std::get<Args>(outside).at(9), "Y:\\MYTOOL~1.EXE");

  // A second entry that DOSBox would also call WC~1: which one gets ~1 is
  // DOSBox's own choice, so the path is refused.
  std::filesystem::create_directories(root / "c" / "W  C");
  // "W C" and "W  C" both come down to WC once the blanks are dropped. The message names the
  // current directory, not the batch file in it.
  const DosboxCommand ambiguous = BuildDosboxCommand({drives, 'C', {"W C"}, root / "c" / "W C" / "RUN.BAT", ""});
  ASSERT_TRUE(std::holds_alternative<std::string>(ambiguous));
  EXPECT_EQ(std::get<std::string>(ambiguous), "C:\\W C: DOSBox would not take this path as it stands");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kx::system
