// SPDX-License-Identifier: MIT
#include "platform/program_file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace kx::platform {

bool MayExecute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string FileStart(const std::string& path, std::size_t count) {
  std::string start(count, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const ssize_t n = ::read(fd, start.data(), count);
  ::close(fd);
  start.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return start;
}

}  // namespace kx::platform
