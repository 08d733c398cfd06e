// SPDX-License-Identifier: MIT
#include "platform/directory_stamp.hpp"

#include <sys/stat.h>

namespace kx::platform {

std::optional<DirectoryStamp> StampOfDirectory(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return DirectoryStamp{static_cast<unsigned long>(info.st_dev), static_cast<unsigned long>(info.st_ino),
                        static_cast<long>(info.st_ctim.tv_sec), static_cast<long>(info.st_ctim.tv_nsec)};
}

}  // namespace kx::platform
