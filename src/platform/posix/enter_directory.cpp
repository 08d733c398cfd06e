// SPDX-License-Identifier: MIT
#include "platform/posix/enter_directory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host.hpp"

namespace kx::platform {

namespace {

#ifdef O_PATH
constexpr int kLookOnly = O_PATH;  // no read permission needed, only the way there
#else
constexpr int kLookOnly = O_RDONLY;
#endif

}  // namespace

int OpenDirectoryToEnter(const std::string& path) {
  const int fd = ::open(path.c_str(), kLookOnly | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // "." inside it is reached only with search permission on it.
  if (::faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The launcher's own look: whether a job could be started in `directory`.
bool Launcher::CanStartIn(const std::string& directory) const {
  const int fd = OpenDirectoryToEnter(directory);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace kx::platform
