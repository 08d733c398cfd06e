// SPDX-License-Identifier: MIT
#include "system/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_signals.hpp"

namespace kx::system {

void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)platform::WriteAll(fd, text);  // the program's one write loop
  ::close(fd);
}

std::string ReadTextFile(const std::filesystem::path& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

}  // namespace kx::system
