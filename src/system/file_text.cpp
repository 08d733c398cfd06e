// SPDX-License-Identifier: MIT
#include "system/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix_signals.hpp"

namespace kx::system {

// Writes or reads a whole file in one call; a file that cannot be opened or fully written is
// passed over in silence, so callers learn nothing of it.
void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)platform::WriteAll(fd, text);  // the program's one write loop
  ::close(fd);
}

std::string ReadTextFile(const std::filesystem::path& path) { return platform::ReadWholeFile(path.c_str()); }

}  // namespace kx::system
