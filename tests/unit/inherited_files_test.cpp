// SPDX-License-Identifier: MIT
#include "platform/posix/inherited_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/whole_file.hpp"
#include "platform/posix/private_directory.hpp"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

// The host descriptor kept for the child's `number`.
int HeldFor(const PosixInheritedFiles& files, int number) {
  for (const auto& [fd, n] : files.Descriptors()) {
    if (n == number) return fd;
  }
  return -1;
}

std::string ReadAgain(int fd, const std::string& below = "") {
  return ReadWholeFile(("/proc/self/fd/" + std::to_string(fd) + below).c_str());
}

// A text reads back whole through a fresh open of its descriptor, as often
// as asked, and cannot be changed; a report holds what was last written
// through its descriptor's path; the host's descriptors stay clear of the
// child's numbers.
TEST(InheritedFiles, TextsReadAgainAndTheReportHoldsTheLastWrite) {
  PosixInheritedFiles files("");
  ASSERT_TRUE(files.AddText(10, "echo start-up\n"));
  ASSERT_TRUE(files.AddReport(11));
  const int text = HeldFor(files, 10);
  const int report = HeldFor(files, 11);
  ASSERT_GE(text, 64);
  ASSERT_GE(report, 64);
  EXPECT_EQ(ReadAgain(text), "echo start-up\n");
  EXPECT_EQ(ReadAgain(text), "echo start-up\n");
  const int writer = ::open(("/proc/self/fd/" + std::to_string(text)).c_str(), O_WRONLY);
  if (writer >= 0) {
    EXPECT_LT(::write(writer, "x", 1), 0) << "the start-up text could be changed";
    ::close(writer);
  }
  EXPECT_EQ(files.Report(), "");
  for (const char* dir : {"/srv/a/longer/one", "/srv/b"}) {
    const int w = ::open(("/proc/self/fd/" + std::to_string(report)).c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(w, 0);
    ASSERT_EQ(::write(w, dir, std::string(dir).size()), static_cast<ssize_t>(std::string(dir).size()));
    ::close(w);
  }
  EXPECT_EQ(files.Report(), "/srv/b");
}

// zsh's directory: the files in it through the directory's descriptor, the
// directory closed to others, and nothing left once the files are done.
TEST(InheritedFiles, ThePrivateDirectoryHoldsItsFilesAndGoesAway) {
  char pattern[] = "/tmp/kx-inherited.XXXXXX";
  const std::string base = ::mkdtemp(pattern);
  {
    PosixInheritedFiles files(base);
    ASSERT_TRUE(files.AddDirectory(12, {{".zshenv", "a\n"}, {".zshrc", "b\n"}}));
    const int dir = HeldFor(files, 12);
    ASSERT_GE(dir, 64);
    EXPECT_EQ(ReadAgain(dir, "/.zshrc"), "b\n");
    EXPECT_EQ(ReadAgain(dir, "/.zshenv"), "a\n");
    std::vector<fs::path> made(fs::directory_iterator(base), {});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(fs::status(made[0]).permissions(), fs::perms::owner_all);
    std::ofstream(made[0] / ".zcompdump") << "a shell's own file";
  }
  EXPECT_TRUE(fs::is_empty(base)) << "left behind";
  fs::remove_all(base);
}

// A base others may write without the sticky bit, or a relative one, is
// not used: the directory goes to /tmp.
TEST(InheritedFiles, AnUnsafeTmpdirIsPassedOverForTmp) {
  char pattern[] = "/tmp/kx-inherited.XXXXXX";
  const std::string base = ::mkdtemp(pattern);
  ::chmod(base.c_str(), 0777);
  for (const std::string& tmpdir : {base, std::string("relative")}) {
    auto made = MakePrivateDirectory(tmpdir);
    ASSERT_TRUE(made) << tmpdir;
    EXPECT_TRUE(fs::is_empty(base)) << tmpdir;
    EXPECT_TRUE(fs::exists("/tmp/" + made->name)) << tmpdir;
    RemovePrivateDirectory(*made);
    EXPECT_FALSE(fs::exists("/tmp/" + made->name)) << tmpdir;
  }
  fs::remove_all(base);
}

TEST(InheritedFiles, SafeFromOtherUsersIsOwnerAndWriteBits) {
  struct Case {
    unsigned owner;
    unsigned mode;
    bool safe;
  };
  const unsigned me = 1000;
  const Case cases[] = {
      {me, 0700, true},  {0, 0755, true},   {0, 01777, true},    {me, 01777, true},    {0, 0777, false},
      {me, 0770, false}, {me, 0757, false}, {2000, 0700, false}, {2000, 01777, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeFromOtherUsers(c.owner, c.mode, me), c.safe) << c.owner << " " << std::oct << c.mode;
  }
}

}  // namespace
}  // namespace kx::platform
