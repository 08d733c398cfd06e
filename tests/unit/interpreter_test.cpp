// SPDX-License-Identifier: MIT
#include "system/interpreter.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <regex>

#include "platform/failure.hpp"
#include "support/fake_terminal_lender.hpp"
#include "support/fake_host.hpp"
#include "support/files.hpp"
#include "system/dos_path.hpp"

namespace kx::system {
namespace {

namespace fs = std::filesystem;

using test::WriteExecutable;

// A small BBS tree on drive C and an empty drive D:
//   C:\WC30\SUB, C:\WC30\wcfile (a host stand-in), C:\WC30\DOSPROG.EXE (MZ),
//   C:\WC30\notes.txt, and a tool on PATH.
struct Tree : ::testing::Test {
  Tree() {
    // mkdtemp writes the unique name over the six X characters, so the pattern must be a writable
    // array and not a literal.
    char pattern[] = "/tmp/kx-interp.XXXXXX";
    root = fs::path(::mkdtemp(pattern));
    fs::create_directories(root / "c" / "WC30" / "SUB");
    fs::create_directories(root / "c" / "Other");
    fs::create_directories(root / "d" / "DATA");
    fs::create_directories(root / "bin");
    WriteExecutable(root / "c" / "WC30" / "wcfile", "#!/bin/sh\n");
    WriteExecutable(root / "c" / "WC30" / "WCRENUM", "#!/bin/sh\n");
    WriteExecutable(root / "bin" / "tool", "#!/bin/sh\n");
    // This file gets no execute permission, so only its leading MZ can mark it as a program.
    // notes.txt below has neither mark and must not run.
    std::ofstream(root / "c" / "WC30" / "DOSPROG.EXE") << "MZ\x90\x00";
    std::ofstream(root / "c" / "WC30" / "notes.txt") << "text";
    // Keep this order: tests overwrite PATH as environment[2] and SHELL as environment.back().
    environment = {"KALDOREX_DRIVE_C=" + (root / "c").string(), "KALDOREX_DRIVE_D=" + (root / "d").string(),
                   "PATH=" + (root / "bin").string(), "SHELL=/bin/sh"};
  }
  ~Tree() override { fs::remove_all(root); }

  // The drive map is built from the environment at this point, so a test that changes a drive
  // entry has to do so before calling Make.
  Interpreter Make(const fs::path& start) {
    return Interpreter(DriveMap::FromEnvironment(environment), start, launcher, environment);
  }

  // Runs each command and returns what the interpreter said.
  std::string Run(Interpreter& interp, std::initializer_list<const char*> commands) {
    launcher.child_output.clear();
    for (const char* c : commands) interp.Execute(c, lender);
    return launcher.child_output;
  }

  fs::path root;
  std::vector<std::string> environment;
  test::RecordingLauncher launcher;
  test::FakeTerminalLender lender;
};

TEST_F(Tree, StartsInTheDriveThatHoldsTheStartingDirectory) {
  Interpreter inside = Make(root / "c" / "WC30" / "SUB");
  EXPECT_EQ(inside.CurrentDosDirectory(), "C:\\WC30\\SUB");
  // The host root lies outside both mapped directories, so the interpreter starts at the root of
  // C: instead.
  Interpreter outside = Make("/");
  EXPECT_EQ(outside.CurrentDosDirectory(), "C:\\");
  Interpreter on_d = Make(root / "d" / "DATA");
  EXPECT_EQ(on_d.CurrentDosDirectory(), "D:\\DATA");
}

TEST_F(Tree, WithoutAMapCIsTheHostRoot) {
  // An empty environment differs from one whose drive entries were all refused: only here does C:
  // become the host root.
  const DriveMap map = DriveMap::FromEnvironment({});
  ASSERT_TRUE(map.RootOf('C'));
  EXPECT_EQ(*map.RootOf('C'), fs::path("/"));
  EXPECT_FALSE(map.RootOf('D'));
}

TEST_F(Tree, AMappingThatNamesNoDirectoryIsNoDrive) {
  const std::string missing = (root / "missing").string();
  // The directory check is passed in by the caller, so FromEnvironment can turn down an entry and
  // put its whole text in the refused list.
  const auto is_directory = [](const std::string& path) { return fs::is_directory(path); };
  std::vector<std::string> refused;
  // The refused first entry of C: still wins over a later one.
  const DriveMap map =
      DriveMap::FromEnvironment({"KALDOREX_DRIVE_C=" + missing, "KALDOREX_DRIVE_c=" + (root / "c").string(),
                                 "KALDOREX_DRIVE_D=" + (root / "d").string()},
                                is_directory, refused);
  EXPECT_EQ(refused, (std::vector<std::string>{"KALDOREX_DRIVE_C=" + missing}));
  // The second entry names a real directory, but its letter c is the same drive as C, which the
  // refused entry has already claimed.
  EXPECT_FALSE(map.RootOf('C'));
  EXPECT_TRUE(map.RootOf('D'));

  // With no drive left at all, C: is not made the host root, and what needs
  // the current drive says it is none.
  refused.clear();
  // "/" exists and could serve as C:, so this checks that a refused mapping is not quietly
  // replaced by access to the whole host.
  environment = {"KALDOREX_DRIVE_C=" + missing, "PATH=" + (root / "bin").string()};
  Interpreter none(DriveMap::FromEnvironment(environment, is_directory, refused), "/", launcher, environment);
  EXPECT_EQ(refused.size(), 1u);
  // Four commands give four messages. Even "tool", which PATH could supply, is refused, because a
  // program needs a current directory to start in.
  EXPECT_EQ(Run(none, {"CD \\", "CD WC30", "C:", "tool"}),
            "Invalid drive specification\r\nInvalid drive specification\r\nInvalid drive specification\r\n"
            "Invalid drive specification\r\n");
  EXPECT_TRUE(launcher.runs.empty());
}

TEST_F(Tree, ARunTellsTheMessagesAndTheProgramThatFailed) {
  struct Case {
    const char* command;
    platform::LaunchResult result;  // of the program, when one runs
    bool message_written;
    std::optional<FailedProgram> failed;
  };
  using R = platform::LaunchResult;
  const Case cases[] = {
      {"wcfile.exe", R{R::Outcome::Ran, 0, 0}, false, std::nullopt},
      {"wcfile.exe", R{R::Outcome::Ran, 3, 0}, false, FailedProgram{"wcfile.exe", 3, 0}},
      {"WCRENUM -A", R{R::Outcome::Ran, 139, 11}, false, FailedProgram{"WCRENUM", 139, 11}},
      {"nothing.exe", {}, true, std::nullopt},
      {"CD NOWHERE", {}, true, std::nullopt},
      {"Q:", {}, true, std::nullopt},
      {"CD", {}, false, std::nullopt},                      // the current directory is said, not a failure
      {"", R{R::Outcome::Ran, 1, 0}, false, std::nullopt},  // the shell's status is the operator's last command's
  };
  for (const Case& c : cases) {
    launcher.on_run = [&c](const platform::LaunchRequest&) { return c.result; };
    Interpreter interp = Make(root / "c" / "WC30");
    const RunOutcome outcome = interp.Execute(c.command, lender);
    EXPECT_EQ(outcome.message_written, c.message_written) << c.command;
    ASSERT_EQ(outcome.failed_program.has_value(), c.failed.has_value()) << c.command;
    if (!c.failed) continue;
    EXPECT_EQ(outcome.failed_program->name, c.failed->name) << c.command;
    EXPECT_EQ(outcome.failed_program->exit_status, c.failed->exit_status) << c.command;
    EXPECT_EQ(outcome.failed_program->signal_number, c.failed->signal_number) << c.command;
  }
}

// What a failed look-up leaves for the program's own lines: the program
// and where it was looked for, the first letter that is no drive.
TEST_F(Tree, ARunTellsWhereAProgramWasLookedForAndWhichLetterIsNoDrive) {
  const std::string wc30 = (root / "c" / "WC30").string();
  struct Case {
    std::vector<const char*> commands;  // one launch's runs
    std::optional<ProgramNotFound> not_found;
    std::optional<char> unmapped_drive;
  };
  const Case cases[] = {
      {{"MAKEQUES.EXE"}, ProgramNotFound{"MAKEQUES.EXE", "C:\\WC30", wc30, true}, std::nullopt},
      {{"SUB\\NONE"}, ProgramNotFound{"SUB\\NONE", "C:\\WC30\\SUB", wc30 + "/SUB", false}, std::nullopt},
      {{"NOPE\\NONE"}, ProgramNotFound{"NOPE\\NONE", "C:\\WC30\\NOPE", "", false}, std::nullopt},
      {{"D:NONE"}, ProgramNotFound{"D:NONE", "D:\\", (root / "d").string(), false}, std::nullopt},
      {{"Q:", "CD \\", "R:", "MAKEQUES.EXE"},
       ProgramNotFound{"MAKEQUES.EXE", "C:\\", (root / "c").string(), true},
       'Q'},
      {{"\\NOPE\\NONE"}, ProgramNotFound{"\\NOPE\\NONE", "C:\\NOPE", "", false}, std::nullopt},
      {{"CD R:\\X"}, std::nullopt, 'R'},
      {{"wcfile.exe", "CD \\"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Interpreter interp = Make(root / "c" / "WC30");
    RunOutcome outcome;
    for (const char* command : c.commands) outcome.Add(interp.Execute(command, lender));
    const std::string first = c.commands.front();
    EXPECT_EQ(outcome.unmapped_drive, c.unmapped_drive) << first;
    ASSERT_EQ(outcome.not_found.has_value(), c.not_found.has_value()) << first;
    if (!c.not_found) continue;
    EXPECT_EQ(outcome.not_found->name, c.not_found->name) << first;
    EXPECT_EQ(outcome.not_found->dos_directory, c.not_found->dos_directory) << first;
    EXPECT_EQ(fs::path(outcome.not_found->host_directory).lexically_normal(),
              fs::path(c.not_found->host_directory).lexically_normal())
        << first;
    EXPECT_EQ(outcome.not_found->along_path, c.not_found->along_path) << first;
  }
}

TEST_F(Tree, DirectoryCommands) {
  struct Case {
    std::vector<const char*> commands;
    std::string directory;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"CD WC30"}, "C:\\WC30", ""},
      {{"cd wc30"}, "C:\\WC30", ""},  // names match whatever their case
      {{"CD WC30", "CD \\"}, "C:\\", ""},
      {{"CD WC30", "cd\\"}, "C:\\", ""},
      {{"CD WC30\\SUB", "CD.."}, "C:\\WC30", ""},
      {{"CHDIR WC30/sub"}, "C:\\WC30\\SUB", ""},
      {{"CD \\WC30\\SUB", "CD ..\\..\\..\\.."}, "C:\\", ""},  // never above the root
      {{"CD ..\\..\\etc"}, "C:\\", "Invalid directory\r\n"},
      {{"CD NOPE"}, "C:\\", "Invalid directory\r\n"},
      {{"CD notes.txt"}, "C:\\", "Invalid directory\r\n"},
      {{"CD WC30", "CD"}, "C:\\WC30", "C:\\WC30\r\n"},
      {{"D:"}, "D:\\", ""},
      {{"d:", "CD DATA", "C:"}, "C:\\", ""},
      {{"CD D:DATA"}, "C:\\", ""},  // sets D's directory, not the current drive
      {{"CD D:DATA", "D:"}, "D:\\DATA", ""},
      {{"CD D:"}, "C:\\", "D:\\\r\n"},
      {{"Q:"}, "C:\\", "Invalid drive specification\r\n"},
      {{"CD Q:\\"}, "C:\\", "Invalid drive specification\r\n"},
      {{"CLS"}, "C:\\", "\x1b[0m\x1b[H\x1b[2J"},
      {{"EXIT"}, "C:\\", ""},
      {{"exit 1", "cls  "}, "C:\\", "\x1b[0m\x1b[H\x1b[2J"},  // a built-in's name ends at a blank
      {{"chdir\\WC30", "d: "}, "D:\\", ""},
      // A word that only begins with a built-in's name is a program's.
      {{"CDX"}, "C:\\", "Bad command or file name\r\n"},
      {{"CLS.."}, "C:\\", "Bad command or file name\r\n"},
      {{"EXIT\\"}, "C:\\", "Bad command or file name\r\n"},
      {{"D:X"}, "C:\\", "Bad command or file name\r\n"},
  };
  for (const Case& c : cases) {
    Interpreter interp = Make("/");
    launcher.child_output.clear();
    for (const char* command : c.commands) interp.Execute(command, lender);
    EXPECT_EQ(interp.CurrentDosDirectory(), c.directory) << c.commands.back();
    EXPECT_EQ(launcher.child_output, c.said) << c.commands.back();
  }
}

TEST_F(Tree, BuiltInsThatSayNothingDoNotTakeTheScreen) {
  Interpreter interp = Make("/");
  Run(interp, {"C:", "CD \\", "CD WC30"});
  EXPECT_EQ(lender.hand_overs, 0);
  Run(interp, {"CD NOPE"});
  EXPECT_EQ(lender.hand_overs, 1);
}

TEST_F(Tree, Programs) {
  Interpreter interp = Make("/");
  // The working directory is reached by commands here, so the launches below also prove that CD
  // decides where programs are found and started.
  Run(interp, {"C:", "CD \\", "CD WC30"});

  // No file has this name: the match succeeds by dropping .EXE and ignoring case, which leads to
  // wcfile.
  EXPECT_EQ(Run(interp, {"WCFILE.EXE"}), "");  // the bare host executable stands in
  ASSERT_EQ(launcher.runs.size(), 1u);
  EXPECT_EQ(launcher.runs[0].program, (root / "c" / "WC30" / "wcfile").string());
  EXPECT_EQ(launcher.runs[0].directory, (root / "c" / "WC30").string());
  EXPECT_TRUE(launcher.runs[0].args.empty());
  // The program receives the environment unchanged, including the drive entries.
  EXPECT_EQ(launcher.runs[0].environment, environment);

  Run(interp, {"WCRENUM.EXE -A  /B"});
  ASSERT_EQ(launcher.runs.size(), 2u);
  // Two blanks stand between the arguments in the command, and they must not produce an empty
  // argument.
  EXPECT_EQ(launcher.runs[1].args, (std::vector<std::string>{"-A", "/B"}));

  Run(interp, {"TOOL"});  // found along PATH, whatever its case
  ASSERT_EQ(launcher.runs.size(), 3u);
  EXPECT_EQ(launcher.runs[2].program, (root / "bin" / "tool").string());

  EXPECT_EQ(Run(interp, {"NOPE.EXE"}), "Bad command or file name\r\n");
  // The file exists in the current directory, but it is neither executable nor an MZ program, so
  // it is treated like an unknown name.
  EXPECT_EQ(Run(interp, {"notes.txt"}), "Bad command or file name\r\n");
  // "dosprog" is completed to DOSPROG.EXE. PATH holds no dosbox in this test, so a message naming
  // the file is printed and nothing is started.
  const std::string dos = Run(interp, {"dosprog"});
  EXPECT_NE(dos.find("DOSPROG.EXE"), std::string::npos);
  // The first line feed is also the last character, which proves the message takes a single line.
  EXPECT_EQ(dos.find('\n'), dos.size() - 1);  // one line
  EXPECT_EQ(launcher.runs.size(), 3u);

  // The path is resolved through SUB and back up to WC30 before the .EXE name is matched with the
  // bare host file.
  Run(interp, {"\\WC30\\SUB\\..\\wcfile.exe"});
  ASSERT_EQ(launcher.runs.size(), 4u);
  EXPECT_EQ(launcher.runs[3].program, (root / "c" / "WC30" / "wcfile").string());
}

TEST_F(Tree, DosProgramsRunInDosboxWithTheDriveMap) {
  // Running a DOS program needs both an emulator that can be found and a display. The fixture
  // offers neither, so this test adds them before making the interpreter.
  WriteExecutable(root / "bin" / "dosbox", "#!/bin/sh\n");
  environment.push_back("DISPLAY=:0");
  std::ofstream(root / "c" / "WC30" / "RUN.BAT") << "@ECHO OFF\r\n";
  Interpreter interp = Make(root / "c" / "WC30");
  // "run" is typed without an extension and finds RUN.BAT.
  Run(interp, {"DOSPROG.EXE -A", "run x y"});
  ASSERT_EQ(launcher.runs.size(), 2u);
  const std::string c = (root / "c").string();
  const std::string d = (root / "d").string();
  using V = std::vector<std::string>;
  EXPECT_EQ(launcher.runs[0].program, (root / "bin" / "dosbox").string());
  // The arguments are six pairs of "-c" and a command: mount both drives, select C:, enter the
  // current directory, run the program with its arguments, then EXIT so the emulator closes.
  EXPECT_EQ(launcher.runs[0].args, (V{"-c", "MOUNT C \"" + c + "\"", "-c", "MOUNT D \"" + d + "\"", "-c", "C:", "-c",
                                      "CD \\WC30", "-c", "C:\\WC30\\DOSPROG.EXE -A", "-c", "EXIT"}));
  EXPECT_EQ(launcher.runs[0].directory, (root / "c" / "WC30").string());
  // A batch file is CALLed, so DOSBox comes back to EXIT.
  EXPECT_EQ(launcher.runs[1].args.at(9), "CALL C:\\WC30\\RUN.BAT x y");

  // A named emulator takes precedence: dosbox is still on PATH, but a bad name gives a message
  // that mentions the variable instead of falling back to it.
  environment.push_back("KALDOREX_DOSBOX=/nowhere/dosbox");
  Interpreter unnamed = Make(root / "c" / "WC30");
  const std::string said = Run(unnamed, {"DOSPROG.EXE"});
  EXPECT_NE(said.find("DOSPROG.EXE"), std::string::npos);
  EXPECT_NE(said.find("KALDOREX_DOSBOX"), std::string::npos);
  // Still the two runs from before, so the third command launched nothing.
  EXPECT_EQ(launcher.runs.size(), 2u);
}

TEST_F(Tree, ShellForEmptyTextAndCommandCom) {
  Interpreter interp = Make(root / "c" / "WC30");
  // The tree holds no command.com file, so both spellings are recognised by name and start the
  // same shell as an empty text.
  Run(interp, {"", "command.com", "COMMAND.COM"});
  ASSERT_EQ(launcher.runs.size(), 3u);
  for (const auto& run : launcher.runs) {
    EXPECT_EQ(run.program, "/bin/sh");
    EXPECT_EQ(run.directory, (root / "c" / "WC30").string());
  }
}

// $SHELL is found as execvp finds a program: a name along PATH (never in
// the BBS directory a launch made current), a path from the start
// directory. One that names nothing runnable gives /bin/sh, with one line.
TEST_F(Tree, ShellIsFoundAlongPathOrFallsBackToBinShWithOneLine) {
  std::ofstream(root / "bin" / "plain") << "not executable";
  const std::string fallback = ": no such program; /bin/sh starts instead\r\n";
  struct Case {
    fs::path start;
    std::string shell;
    std::string program;
    std::string said;
  };
  const Case cases[] = {
      {root / "c" / "WC30", "tool", (root / "bin" / "tool").string(), ""},
      {root / "c" / "WC30", "wcfile", "/bin/sh", "SHELL=wcfile" + fallback},  // runnable only in the BBS directory
      {root / "c" / "WC30", "plain", "/bin/sh", "SHELL=plain" + fallback},    // on PATH, not executable
      {root / "c" / "WC30", (root / "none").string(), "/bin/sh", "SHELL=" + (root / "none").string() + fallback},
      {root / "c" / "WC30", "sh\x1b[2J", "/bin/sh", "SHELL=sh\\x1b[2J" + fallback},
      {root / "c" / "WC30", "", "/bin/sh", ""},
      {root, "bin/tool", (root / "bin" / "tool").string(), ""},
  };
  for (const Case& c : cases) {
    environment.back() = "SHELL=" + c.shell;
    Interpreter interp = Make(c.start);
    EXPECT_EQ(Run(interp, {"CD \\WC30", ""}), c.said) << c.shell;
    ASSERT_FALSE(launcher.runs.empty());
    EXPECT_EQ(launcher.runs.back().program, c.program) << c.shell;
    EXPECT_EQ(launcher.runs.back().directory, (root / "c" / "WC30").string()) << c.shell;
  }
}

// A shell of each kind that ends in another directory: the interpreter
// reads that directory back from the report its set-up hands the shell
// (named in the shell's start-up text as /dev/fd/N), and takes it only
// when it can be entered.
TEST_F(Tree, ShellFinalDirectoryIsReadBackWhenItCanBeEntered) {
  struct Case {
    std::string report;
    const char* current_after;
  };
  const Case cases[] = {
      {(root / "d" / "DATA").string(), "D:\\DATA"},
      {(root / "d" / "GONE").string(), "C:\\WC30"},  // removed in the shell
      {(root / "c" / "WC30" / "notes.txt").string(), "C:\\WC30"},
      {"d/DATA", "C:\\WC30"},
      {"", "C:\\WC30"},
  };
  for (const char* shell : {"/bin/bash", "/bin/sh", "/usr/bin/zsh", "/usr/bin/fish", "/bin/dash"}) {
    for (const Case& c : cases) {
      environment.back() = std::string("SHELL=") + shell;
      Interpreter interp = Make(root / "c" / "WC30");
      bool named = false;
      launcher.on_run = [&](const platform::LaunchRequest& r) {
        auto* files = dynamic_cast<test::FakeInheritedFiles*>(r.inherited);
        if (files == nullptr) return platform::LaunchResult{};
        std::string everything;
        for (const std::string& a : r.args) everything += a + "\n";
        for (const std::string& e : r.environment) everything += e + "\n";
        for (const auto& [number, text] : files->texts) everything += text;
        for (const auto& [number, text] : files->texts) {
          if (text.empty()) named = everything.find("/dev/fd/" + std::to_string(number)) != std::string::npos;
        }
        files->report = c.report;
        return platform::LaunchResult{};
      };
      Run(interp, {"COMMAND.COM"});
      EXPECT_TRUE(named) << shell << ": the report's descriptor is named in its start-up";
      EXPECT_EQ(interp.CurrentDosDirectory(), c.current_after) << shell << " " << c.report;
    }
  }
  launcher.on_run = nullptr;
}

// Where the drop's start-up cannot be written (a full disk), the shell
// starts as it is, with one line on standard error.
TEST_F(Tree, AShellWhoseSetUpFailsStartsAsItIsWithOneLine) {
  launcher.inherited_files_fail = true;
  for (const char* shell : {"/bin/bash", "/bin/dash", "/usr/bin/zsh", "/usr/bin/fish"}) {
    environment.back() = std::string("SHELL=") + shell;
    test::FakeOutput errors;
    Interpreter interp(DriveMap::FromEnvironment(environment), root / "c" / "WC30", launcher, environment, false,
                       &errors);
    EXPECT_EQ(Run(interp, {""}), "") << shell;
    ASSERT_FALSE(launcher.runs.empty());
    EXPECT_TRUE(launcher.runs.back().args.empty()) << shell;
    EXPECT_EQ(launcher.runs.back().inherited, nullptr) << shell;
    EXPECT_EQ(std::count(errors.written.begin(), errors.written.end(), '\n'), 1) << shell << ": " << errors.written;
    EXPECT_NE(errors.written.find("No space left on device"), std::string::npos) << errors.written;
  }
}

// A launch whose directory cannot be entered says so, naming the
// directory, instead of "Bad command or file name".
TEST_F(Tree, ALaunchWhoseDirectoryCannotBeEnteredSaysSo) {
  Interpreter interp = Make(root / "c" / "WC30");
  launcher.on_run = [](const platform::LaunchRequest&) {
    platform::LaunchResult r;
    r.outcome = platform::LaunchResult::Outcome::DirectoryNotEntered;
    r.error_number = ENOENT;
    return r;
  };
  for (const char* command : {"wcfile", ""}) {
    EXPECT_EQ(Run(interp, {command}), "C:\\WC30 cannot be entered: No such file or directory\r\n") << command;
  }
  launcher.on_run = nullptr;
}

}  // namespace
}  // namespace kx::system

namespace kx::system {
namespace {

TEST_F(Tree, EdgesOfNamesAndTexts) {
  Interpreter interp = Make(root / "c" / "WC30");
  // A NUL ends the name the host would see: "CD ..\0/.." must not pass as "..".
  const std::string with_nul("CD ..\0/../..", 12);
  EXPECT_EQ(Run(interp, {with_nul.c_str()}), "");  // a C string stops at the NUL: CD ..
  launcher.child_output.clear();
  interp.Execute(with_nul, lender);
  EXPECT_EQ(launcher.child_output, "Invalid directory\r\n");
  Run(interp, {"CD \\WC30"});
  interp.Execute(std::string("CD SUB\0x", 8), lender);
  EXPECT_EQ(interp.CurrentDosDirectory(), "C:\\WC30");

  // Only an empty text starts the shell; blanks run nothing.
  const std::size_t runs = launcher.runs.size();
  EXPECT_EQ(Run(interp, {"   ", "\t"}), "");
  EXPECT_EQ(launcher.runs.size(), runs);
}

TEST_F(Tree, NamesTypedOnAUtf8TerminalMatchTheirHostNames) {
  fs::create_directories(root / "c" / "WC30" / "Caf\xC3\xA9");  // "Café" as the host spells it
  WriteExecutable(root / "c" / "WC30" / "WC\xC3\xA9", "#!/bin/sh\n");
  // The final true turns on the UTF-8 name matching that Make leaves off.
  Interpreter utf8(DriveMap::FromEnvironment(environment), root / "c" / "WC30", launcher, environment, true);
  // The typed byte 0x82 stands for the two host bytes C3 A9, and the small c still matches the
  // capital in the directory name.
  Run(utf8, {"CD caf\x82"});  // 0x82 is é in code page 437
  EXPECT_EQ(utf8.CurrentHostDirectory(), root / "c" / "WC30" / "Caf\xC3\xA9");
  // The executable lies in WC30 and not in the accented directory, so the test steps back up
  // first.
  Run(utf8, {"CD ..", "WC\x82"});
  ASSERT_EQ(launcher.runs.size(), 1u);
  EXPECT_EQ(launcher.runs[0].program, (root / "c" / "WC30" / "WC\xC3\xA9").string());

  Interpreter bytes = Make(root / "c" / "WC30");  // not a UTF-8 locale: the bytes alone
  EXPECT_EQ(Run(bytes, {"CD caf\x82"}), "Invalid directory\r\n");
}

TEST_F(Tree, RelativePathEntriesAndEmulatorAreTakenFromTheStartDirectory) {
  // Replaces the fixture's absolute PATH entry with a relative one.
  environment[2] = "PATH=bin";
  environment.push_back("KALDOREX_DOSBOX=bin/mydosbox");
  environment.push_back("DISPLAY=:0");
  WriteExecutable(root / "bin" / "mydosbox", "#!/bin/sh\n");
  Interpreter interp = Make(root);  // started in root, where bin/ is
  // CD moves to WC30, which has no bin directory. Both relative names can therefore succeed only
  // if they are tied to the directory the interpreter started in.
  Run(interp, {"CD \\WC30", "tool", "DOSPROG"});
  ASSERT_EQ(launcher.runs.size(), 2u);
  EXPECT_EQ(launcher.runs[0].program, (root / "bin" / "tool").string());
  EXPECT_EQ(launcher.runs[1].program, (root / "bin" / "mydosbox").string());
}

TEST_F(Tree, AnEndSignalStopsThePathSearchBetweenItsDirectories) {
  fs::create_directories(root / "empty1");
  fs::create_directories(root / "empty2");
  environment[2] =
      "PATH=" + (root / "empty1").string() + ":" + (root / "empty2").string() + ":" + (root / "bin").string();
  Interpreter interp = Make(root / "c" / "WC30");
  launcher.end_signal = SIGTERM;
  launcher.end_after_asks = 2;  // pending once the current directory and empty1 are searched
  try {
    interp.Execute("tool", lender);
    ADD_FAILURE() << "the search went on to the end";
  } catch (const platform::SignalEnd& end) {
    EXPECT_EQ(end.signal_number, SIGTERM);
  }
  EXPECT_TRUE(launcher.runs.empty()) << launcher.runs[0].program;
  EXPECT_EQ(launcher.end_asks, 3);
  EXPECT_EQ(lender.hand_overs, 0);
}

// How often the lookup of a name that is nowhere opens `dir` to list it.
int ListingsOf(Interpreter& interp, TerminalLender& lender, const fs::path& dir) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  // Each close between two opens keeps them from being merged into one event.
  EXPECT_GE(::inotify_add_watch(watch, dir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  interp.Execute("NOWHERE", lender);
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  return opens;
}

TEST_F(Tree, ADirectoryPathNamesTwiceIsSearchedOnce) {
  const std::string bin = (root / "bin").string();
  environment[2] = "PATH=" + bin;
  Interpreter once = Make(root / "c" / "WC30");
  const int listings_once = ListingsOf(once, lender, root / "bin");
  ASSERT_GT(listings_once, 0);
  environment[2] = "PATH=" + bin + ":" + bin + "/:" + bin + "/.:" + (root / "c" / ".." / "bin").string() + ":" + bin;
  Interpreter five_times = Make(root / "c" / "WC30");
  EXPECT_EQ(ListingsOf(five_times, lender, root / "bin"), listings_once);
  EXPECT_EQ(launcher.child_output, "Bad command or file name\r\nBad command or file name\r\n");
}

TEST_F(Tree, DosProgramMessagesFitOneRow) {
  std::ofstream(root / "c" / "WC30" / "ABCDEFGH.EXE") << "MZ";
  struct Case {
    std::vector<std::string> extra;
    std::string said;
  };
  // The first row names an emulator that does not exist. The second finds dosbox on PATH but has
  // no DISPLAY, so it fails for that reason instead.
  const Case cases[] = {
      {{"KALDOREX_DOSBOX=/nowhere/dosbox"}, "ABCDEFGH.EXE: DOS program; install dosbox or set KALDOREX_DOSBOX\r\n"},
      {{}, "ABCDEFGH.EXE: DOS program; DOSBox needs a graphical display (or X forwarding)\r\n"},
  };
  WriteExecutable(root / "bin" / "dosbox", "#!/bin/sh\n");
  for (const Case& c : cases) {
    // The extra entries of one case must not reach the next, so the list is put back at the end of
    // the loop.
    std::vector<std::string> saved = environment;
    environment.insert(environment.end(), c.extra.begin(), c.extra.end());
    Interpreter interp = Make(root / "c" / "WC30");
    const std::string said = Run(interp, {"ABCDEFGH"});
    EXPECT_EQ(said, c.said);
    // The two characters taken off are CR and LF. With a full eight-letter name and extension the
    // longer message has 77 characters.
    EXPECT_LE(said.size() - 2, 80u);
    EXPECT_TRUE(launcher.runs.empty());
    environment = saved;
  }
}

}  // namespace
}  // namespace kx::system
