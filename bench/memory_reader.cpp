// SPDX-License-Identifier: MIT
// The benchmark's memory reader: for each PID given, one line
//   PSS_KB RSS_KB MINOR_FAULTS MAJOR_FAULTS
// from /proc/PID/smaps_rollup and /proc/PID/stat (0 0 0 0 when it is gone).
// It is linked statically and maps no shared library at all, so the pages
// it reads are divided among their real users only: a reader that mapped
// libtinfo or ncurses itself would lower the share of every process that
// maps them too.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long RollupField(const char* pid, const char* key) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/smaps_rollup", pid);
  FILE* in = std::fopen(path, "r");
  if (!in) return 0;
  char line[256];
  long kb = 0;
  const std::size_t key_length = std::strlen(key);
  while (std::fgets(line, sizeof line, in)) {
    if (std::strncmp(line, key, key_length) == 0) {
      kb = std::strtol(line + key_length, nullptr, 10);
      break;
    }
  }
  std::fclose(in);
  return kb;
}

// Fields 10 and 12 of /proc/PID/stat, counted after the command name's ')'.
void Faults(const char* pid, long* minor, long* major) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  FILE* in = std::fopen(path, "r");
  if (!in) return;
  char text[1024];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, in);
  std::fclose(in);
  text[n] = '\0';
  const char* at = std::strrchr(text, ')');
  if (!at) return;
  // Field 3 (the state) follows ") ".
  for (int field = 3; at && field <= 12; ++field) {
    at = std::strchr(at + 1, ' ');
    if (!at) return;
    if (field == 10) *minor = std::strtol(at + 1, nullptr, 10);
    if (field == 12) *major = std::strtol(at + 1, nullptr, 10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    long minor = 0;
    long major = 0;
    Faults(argv[i], &minor, &major);
    std::printf("%ld %ld %ld %ld\n", RollupField(argv[i], "Pss:"), RollupField(argv[i], "Rss:"), minor, major);
  }
  return 0;
}
