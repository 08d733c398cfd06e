// SPDX-License-Identifier: MIT
#include "platform/posix/private_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kx::platform {

namespace {

#ifdef O_PATH
constexpr int kLookOnly = O_PATH;
#else
constexpr int kLookOnly = O_RDONLY;
#endif

constexpr std::string_view kFallbackBase = "/tmp";

// The directory at `path` (absolute, symbolic links already resolved),
// reached one name at a time without following any link, when it and every
// directory above it is safe; -1 otherwise.
int OpenSafeDirectory(const std::string& path) {
  const unsigned me = ::geteuid();
  int fd = ::open("/", kLookOnly | O_DIRECTORY | O_CLOEXEC);
  std::size_t at = 1;
  for (;;) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) ||
        !SafeFromOtherUsers(info.st_uid, info.st_mode, me)) {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    while (at < path.size() && path[at] == '/') ++at;
    if (at >= path.size()) return fd;
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string name = path.substr(at, end - at);
    at = end;
    const int next = ::openat(fd, name.c_str(), kLookOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
}

// The base's path (resolved) and descriptor, when safe.
std::optional<std::pair<std::string, int>> SafeBase(std::string_view candidate) {
  if (candidate.empty() || candidate.front() != '/') return std::nullopt;
  char resolved[PATH_MAX];
  if (::realpath(std::string(candidate).c_str(), resolved) == nullptr) return std::nullopt;
  const int fd = OpenSafeDirectory(resolved);
  if (fd < 0) return std::nullopt;
  return std::pair{std::string(resolved), fd};
}

}  // namespace

bool SafeFromOtherUsers(unsigned owner, unsigned mode, unsigned this_user) {
  const bool owned = owner == this_user || owner == 0;
  const bool others_write = (mode & (S_IWGRP | S_IWOTH)) != 0;
  return owned && (!others_write || (mode & S_ISVTX) != 0);
}

std::optional<PrivateDirectory> MakePrivateDirectory(std::string_view tmpdir) {
  auto base = SafeBase(tmpdir);
  if (!base) base = SafeBase(kFallbackBase);
  if (!base) {
    errno = EACCES;
    return std::nullopt;
  }
  PrivateDirectory made;
  made.base_fd = base->second;
  // The name is made unique by mkdtemp; no other user can rename or replace
  // it in a safe base, and it is opened below without following a link.
  std::string pattern = base->first + (base->first == "/" ? "" : "/") + "kaldorex-shell.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    const int error = errno;
    ::close(made.base_fd);
    errno = error;
    return std::nullopt;
  }
  made.name = pattern.substr(pattern.rfind('/') + 1);
  made.fd = ::openat(made.base_fd, made.name.c_str(), kLookOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (made.fd < 0 || ::fstat(made.fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    const int error = made.fd < 0 ? errno : EPERM;
    RemovePrivateDirectory(made);
    errno = error;
    return std::nullopt;
  }
  return made;
}

void RemovePrivateDirectory(PrivateDirectory& directory) {
  if (directory.fd >= 0) {
    // What a shell may have put there beside the program's own files.
    const int listing = ::openat(directory.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::unlinkat(directory.fd, entry->d_name, 0) != 0) ::unlinkat(directory.fd, entry->d_name, AT_REMOVEDIR);
      }
      ::closedir(dir);
    } else if (listing >= 0) {
      ::close(listing);
    }
    ::close(directory.fd);
    directory.fd = -1;
  }
  if (directory.base_fd >= 0) {
    if (!directory.name.empty()) ::unlinkat(directory.base_fd, directory.name.c_str(), AT_REMOVEDIR);
    ::close(directory.base_fd);
    directory.base_fd = -1;
  }
}

}  // namespace kx::platform
