#include "platform/host.hpp"

#include <string.h>
#include <filesystem>

namespace kx::platform {

const std::string* FindEntry(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& entry : entries) {
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.compare(0, name.size(), name) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

std::string EntryValue(const std::vector<std::string>& entries, std::string_view name) {
  const std::string* entry = FindEntry(entries, name);
  return entry ? entry->substr(name.size() + 1) : std::string();
}

std::string SignalDescription(int signal_number) {
  const char* text = ::strsignal(signal_number);
  return text ? text : "signal " + std::to_string(signal_number);
}

bool Environment::IsDirectory(const std::string& path) const {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace kx::platform
