#include "platform/host.hpp"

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

}  // namespace kx::platform
