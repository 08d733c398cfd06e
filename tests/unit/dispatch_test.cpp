// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/screens.hpp"
#include "platform/failure.hpp"
#include "support/fake_host.hpp"
#include "support/screen_fixture.hpp"

namespace kx::app {
namespace {

// Every command goes to a recording interpreter named by COMSPEC.
std::vector<std::string> CommandsFor(float selection, const LaunchSettings& settings, bool* ended = nullptr,
                                     std::uint16_t* failure = nullptr) {
  // A new rig for each call: no selection sees what an earlier one ran or left behind.
  test::Rig rig;
  rig.environment.entries = {"COMSPEC=/dos/COMMAND.COM"};
  rig.Type("k");  // for a key wait
  Services& s = rig.Services();
  s.console.TakeOver({80, 25}, std::pair{1, 1});
  // An end or a failure is caught here rather than in the tests, so the commands that ran before
  // it are still collected below. An exception of another type passes through and fails the test.
  try {
    Dispatch(selection, settings, s);
  } catch (const platform::NormalEnd&) {
    if (ended) *ended = true;
  } catch (const platform::Failure& f) {
    if (failure) *failure = platform::NumberOf(f.code());
  }
  std::vector<std::string> commands;
  // The interpreter gets {"/C", text}, so the command is element 1. A run without arguments, the
  // bare interpreter, is listed as "".
  for (const auto& run : rig.launcher.runs) commands.push_back(run.args.empty() ? "" : run.args.at(1));
  return commands;
}

TEST(Dispatch, CommandsOfEachSelection) {
  const LaunchSettings settings{"WC30", "D:"};
  using V = std::vector<std::string>;
  struct Case {
    float selection;
    V commands;
  };
  // Texts are compared byte for byte, so the small "cd" of selection 1 counts. The fractions probe
  // the edges: near 10 floats lie about 0.00000095 apart, so 10.000001f is really above 10 and
  // runs nothing, while 9.999999f is below it, equals no whole selection and gets COMMAND.COM, as
  // 2.5 and -1 do.
  const Case cases[] = {
      {1, {"CLS", "D:", "cd\\", "cd WC30", "MAKEWILD.EXE"}},
      {2, {"D:", "CD \\", "CD WC30", "MAKEQUES.EXE"}},
      {3, {"D:", "CD \\", "CD WC30", "MKWCTEXT.EXE"}},
      {4, {"D:", "CD \\", "CD WC30", "WCDRAW.EXE"}},
      {5, {"D:", "CD \\", "CD WC30", "WCFILE.EXE"}},
      {6, {"D:", "CD \\", "CD WC30", "WCMODEM.EXE"}},
      {7, {"D:", "CD \\", "CD WC30", "WCRENUM.EXE -A"}},
      {8, {"D:", "CD \\", "CD WC30", "WCREPAIR.EXE"}},
      {9, {"D:", "CD \\", "CD WC30", "WCPRO.EXE"}},
      {10, {"COMMAND.COM"}},
      {11, {}},
      {99, {}},
      {1e3f, {}},
      {-1, {"COMMAND.COM"}},
      {2.5f, {"COMMAND.COM"}},
      {10.000001f, {}},
      {9.999999f, {"COMMAND.COM"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandsFor(c.selection, settings), c.commands) << c.selection;

  bool ended = false;
  // Selection 0 stands outside the table because its empty list looks just like that of 11; only
  // the flag shows that the program ended.
  EXPECT_EQ(CommandsFor(0, settings, &ended), V{});
  EXPECT_TRUE(ended);
}

TEST(Dispatch, SettingsGoToTheInterpreterAsTyped) {
  // A home directory with its own backslash and a drive without a colon: neither is completed or
  // tidied on the way.
  const LaunchSettings settings{"\\WC30", "C"};
  EXPECT_EQ(CommandsFor(5, settings), (std::vector<std::string>{"C", "CD \\", "CD \\WC30", "WCFILE.EXE"}));
}

// The limit is on the whole command, 124 characters: "CD " and 122 make 125, which is refused
// after the two shorter commands have run, while "CD " and 121 make exactly 124 and pass.
TEST(Dispatch, AHomeDirectoryOf122CharactersEndsWithError5AfterTwoCommands) {
  std::uint16_t failure = 0;
  const std::vector<std::string> commands =
      CommandsFor(5, LaunchSettings{std::string(122, 'h'), "C:"}, nullptr, &failure);
  EXPECT_EQ(commands, (std::vector<std::string>{"C:", "CD \\"}));
  EXPECT_EQ(failure, 5);
  // CommandsFor writes the number only when something fails, so the 5 from above would otherwise
  // still stand here.
  failure = 0;
  CommandsFor(5, LaunchSettings{std::string(121, 'h'), "C:"}, nullptr, &failure);
  EXPECT_EQ(failure, 0);
}

// A drive C: with the nine utilities in C:\WC30 (host stand-ins, the last a
// DOS program), and what the interpreter does for a selection: the programs
// started (where, with what) and what it said.
struct UtilityTree : ::testing::Test {
  UtilityTree() {
    std::filesystem::create_directories(wc30);
    for (const char* name :
         {"MAKEWILD", "MAKEQUES", "MKWCTEXT", "WCDRAW", "WCFILE", "WCMODEM", "WCRENUM", "WCREPAIR"}) {
      Write(wc30 + "/" + name, "#!/bin/sh\n", 0755);
    }
    // Unlike the other eight, this one carries its extension and has no execute permission.
    Write(wc30 + "/WCPRO.EXE", "MZ", 0644);
  }
  ~UtilityTree() override { std::filesystem::remove_all(root); }
  static void Write(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
  }

  struct Trace {
    std::vector<std::string> runs;  // program, directory, arguments
    std::string said;
    friend bool operator==(const Trace&, const Trace&) = default;
  };
  // One rig for a whole session of selections, as the program has.
  std::unique_ptr<test::Rig> Session() {
    auto rig = std::make_unique<test::Rig>();
    // PATH names a directory that is never made, so no program of the host can be found through it
    // and mistaken for one of the tree's.
    rig->environment.entries = {"KALDOREX_DRIVE_C=" + root + "/c", "PATH=" + root + "/nowhere"};
    rig->Services().console.TakeOver({80, 25}, std::pair{1, 1});
    return rig;
  }
  static Trace Select(test::Rig& rig, float selection) {
    // The launcher's list grows through the whole session. The runs of this selection are those
    // from this index on; `child_output` is emptied for the same reason.
    const std::size_t runs_before = rig.launcher.runs.size();
    rig.launcher.child_output.clear();
    rig.Type("k");  // for the pause after a launch that failed
    Dispatch(selection, LaunchSettings{"WC30", "C:"}, rig.Services());
    Trace trace;
    for (std::size_t i = runs_before; i < rig.launcher.runs.size(); ++i) {
      const auto& run = rig.launcher.runs[i];
      std::string text = run.program + " in " + run.directory;
      for (const std::string& arg : run.args) text += " " + arg;
      trace.runs.push_back(text);
    }
    trace.said = rig.launcher.child_output;
    return trace;
  }
  // The same selection in a session of its own, where nothing was prepared.
  Trace Unprepared(float selection) {
    // The rig is new but the tree on disk is shared, so this shows the tree as it is at the moment
    // of the call. To judge a change, call it after the change is made.
    auto fresh = Session();
    return Select(*fresh, selection);
  }

  static std::string TempRoot() {
    // mkdtemp writes the name over the X's, so this has to be a writable array and not a literal;
    // the return copies it into a string before the array goes away.
    char pattern[] = "/tmp/kx-dispatch.XXXXXX";
    return ::mkdtemp(pattern);
  }
  // `root` must stay declared ahead of `wc30`, which is built from it; both are set before the
  // constructor's body fills the tree.
  std::string root = TempRoot();
  std::string wc30 = root + "/c/WC30";
};

TEST_F(UtilityTree, APreparedLaunchDoesWhatAnUnpreparedOneDoes) {
  auto session = Session();
  for (int selection = 1; selection <= 9; ++selection) {
    Select(*session, static_cast<float>(selection));  // prepares it
    EXPECT_EQ(Select(*session, static_cast<float>(selection)), Unprepared(static_cast<float>(selection))) << selection;
  }
  // Changes between the paint and the Enter: each is found as a look-up
  // from nothing finds it.
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The order matters: each "back" or "removed" undoes the step before it, so the tree ends as it
  // began.
  const Change changes[] = {
      {"WCFILE removed", [&] { std::filesystem::remove(wc30 + "/WCFILE"); }},
      {"WCFILE back", [&] { Write(wc30 + "/WCFILE", "#!/bin/sh\n", 0755); }},
      {"WCFILE.EXE added ahead of it", [&] { Write(wc30 + "/WCFILE.EXE", "MZ", 0644); }},
      {"WCFILE.EXE removed", [&] { std::filesystem::remove(wc30 + "/WCFILE.EXE"); }},
      {"WC30 renamed", [&] { std::filesystem::rename(wc30, root + "/c/OLD"); }},
      {"WC30 back", [&] { std::filesystem::rename(root + "/c/OLD", wc30); }},
  };
  for (const Change& change : changes) {
    // Prepares the launch for the tree as it stands before the change, so that the next selection
    // starts from outdated knowledge.
    Select(*session, 5);
    change.make();
    const Trace prepared = Select(*session, 5);
    EXPECT_EQ(prepared, Unprepared(5)) << change.what;
  }
  // Two traces without a run would also be equal; this makes sure that the restored tree really
  // starts the utility.
  EXPECT_EQ(Select(*session, 5).runs.size(), 1u);
}

TEST_F(UtilityTree, ALaunchAgainDoesNotListTheHomeDirectory) {
  auto session = Session();
  Select(*session, 5);
  // Without IN_NONBLOCK the read below would wait forever in the good case, where no event comes.
  // With it the read returns -1 at once, hence the check for 0 or less.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The watch is set after the first launch, which may list the directory. Opening a file inside
  // WC30 would raise an event too, not just opening the directory itself.
  ASSERT_GE(::inotify_add_watch(watch, wc30.c_str(), IN_OPEN), 0);
  Select(*session, 5);
  // The buffer has room for an event with the longest file name; if it were too small, read would
  // fail and look like "no event".
  alignas(inotify_event) char buffer[4096];
  EXPECT_LE(::read(watch, buffer, sizeof buffer), 0) << "WC30 was opened to be listed";
  ::close(watch);
  // Proves that the second launch took place, so the quiet watch means something.
  EXPECT_EQ(session->launcher.runs.size(), 2u);
}

}  // namespace
}  // namespace kx::app
