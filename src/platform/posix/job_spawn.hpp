// SPDX-License-Identifier: MIT
// Starts a child as a job, as a job-control shell does: in a process group
// of its own, which holds the terminal before the child's first instruction.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace kx::platform {

struct JobSpawn {
  std::string program;                   // a path, used as it is
  std::vector<std::string> argv;         // argv[0] first
  std::vector<std::string> environment;  // NAME=value
  // The directory the child starts in, opened by the caller (-1: the
  // program's own): entered by its descriptor, so that one that is gone is
  // told apart from a missing program.
  int directory_fd = -1;
  // Descriptors the child gets beside 0-2: the program's and the number
  // each takes in the child.
  std::vector<std::pair<int, int>> inherited;
  // The terminal the job's group is given (-1: the job is not given one,
  // as when the program does not hold it).
  int terminal_fd = -1;
};

// Starts the job; 0 and its pid (also its group's number), or the error
// (ENOENT, ENOMEM, ...) when it could not be started. Every signal the
// program handles or ignores is at its default in the child, and none is
// blocked.
int SpawnJob(const JobSpawn& spawn, pid_t& pid);

}  // namespace kx::platform
