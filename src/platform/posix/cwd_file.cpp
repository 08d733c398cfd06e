// SPDX-License-Identifier: MIT
#include "platform/cwd_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/write_all.hpp"

namespace kx::platform {

namespace {

using Kind = CwdFileOutcome::Kind;

// O_NONBLOCK: a FIFO or device put in the file's place never holds the end up.
constexpr int kOpenFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

CwdFileOutcome Failed() { return {Kind::Failed, errno}; }

// What an existing entry at `path` is, when it is not to be written.
std::optional<Kind> Refusal(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return Kind::SymbolicLink;
  if (!S_ISREG(info.st_mode)) return Kind::NotARegularFile;
  if (info.st_uid != ::geteuid()) return Kind::OtherUsersFile;
  return std::nullopt;
}

}  // namespace

CwdFileOutcome WriteCwdFile(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    if (errno != EEXIST) return Failed();
    // An existing entry is looked at before it is opened, and the file
    // opened must be the one looked at.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0) return Failed();
    if (const auto refusal = Refusal(before)) return {*refusal, 0};
    fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) return errno == ELOOP ? CwdFileOutcome{Kind::SymbolicLink, 0} : Failed();
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
      ::close(fd);
      return {Kind::NotARegularFile, 0};
    }
    if (::ftruncate(fd, 0) != 0) {
      const CwdFileOutcome failed = Failed();
      ::close(fd);
      return failed;
    }
  }
  const bool written = WriteAll(fd, text) == WriteOutcome::Written;
  const CwdFileOutcome outcome = written ? CwdFileOutcome{} : Failed();
  if (::close(fd) != 0 && written) return Failed();
  return outcome;
}

}  // namespace kx::platform
