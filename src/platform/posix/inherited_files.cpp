// SPDX-License-Identifier: MIT
#include "platform/posix/inherited_files.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/write_all.hpp"

namespace kx::platform {

namespace {

// A report longer than this is no directory the program could enter.
constexpr off_t kMaxReportBytes = 1 << 16;
// Host descriptors are kept at or above this, clear of every child's number.
constexpr int kHeldFrom = 64;

bool WriteWhole(int fd, std::string_view text) {
  if (WriteAll(fd, text) != WriteOutcome::Written) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

PosixInheritedFiles::~PosixInheritedFiles() {
  for (const auto& [fd, number] : held_) ::close(fd);
  if (directory_) RemovePrivateDirectory(*directory_);
}

bool PosixInheritedFiles::Fail() {
  failure_ = ErrorDescription(errno);
  return false;
}

bool PosixInheritedFiles::Hold(int fd, int number) {
  if (fd < 0) return Fail();
  if (fd < kHeldFrom) {
    // A host descriptor equal to some child's number would be taken over
    // by another's dup2 in the child, or keep its close-on-exec flag.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kHeldFrom);
    const int error = errno;
    ::close(fd);
    if (moved < 0) {
      errno = error;
      return Fail();
    }
    fd = moved;
  }
  held_.emplace_back(fd, number);
  return true;
}

int PosixInheritedFiles::AnonymousFile() {
#ifdef MFD_CLOEXEC
  const int memory_file = ::memfd_create("kaldorex-shell", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (memory_file >= 0 || errno != ENOSYS) return memory_file;
#endif
  // Without memory files: a file in the private directory, its name
  // removed at once, so only the descriptor reaches it.
  if (!directory_ && !(directory_ = MakePrivateDirectory(tmpdir_))) return -1;
  const std::string name = "file." + std::to_string(held_.size());
  const int fd = ::openat(directory_->fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::unlinkat(directory_->fd, name.c_str(), 0);
  return fd;
}

bool PosixInheritedFiles::AddText(int number, std::string_view text) {
  const int fd = AnonymousFile();
  if (fd < 0) return Fail();
  if (!WriteWhole(fd, text)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return Fail();
  }
#ifdef F_ADD_SEALS
  // The text stays as written, whatever opens it again.
  (void)::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
#endif
  // Where /dev/fd/N shares this descriptor's offset, it reads from the start.
  (void)::lseek(fd, 0, SEEK_SET);
  return Hold(fd, number);
}

bool PosixInheritedFiles::AddReport(int number) {
  if (!Hold(AnonymousFile(), number)) return false;
  report_fd_ = held_.back().first;
  return true;
}

bool PosixInheritedFiles::AddDirectory(int number, const std::vector<NamedText>& files) {
  if (!directory_ && !(directory_ = MakePrivateDirectory(tmpdir_))) return Fail();
  for (const NamedText& file : files) {
    const int fd =
        ::openat(directory_->fd, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Fail();
    const bool written = WriteWhole(fd, file.text);
    const int error = errno;
    ::close(fd);
    if (!written) {
      errno = error;
      return Fail();
    }
  }
  const int fd = ::fcntl(directory_->fd, F_DUPFD_CLOEXEC, kHeldFrom);
  return Hold(fd, number);
}

std::string PosixInheritedFiles::Report() const {
  struct stat info {};
  if (report_fd_ < 0 || ::fstat(report_fd_, &info) != 0 || info.st_size <= 0 || info.st_size > kMaxReportBytes) {
    return "";
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(report_fd_, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

std::vector<std::pair<int, int>> PosixInheritedFiles::Descriptors() const { return held_; }

}  // namespace kx::platform
