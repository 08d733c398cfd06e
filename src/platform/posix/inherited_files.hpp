// SPDX-License-Identifier: MIT
// Inherited files on POSIX: anonymous memory files (memfd) for the texts
// and the report, and a private directory where one is asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/posix/private_directory.hpp"

namespace kx::platform {

class PosixInheritedFiles : public InheritedFiles {
 public:
  explicit PosixInheritedFiles(std::string tmpdir) : tmpdir_(std::move(tmpdir)) {}
  ~PosixInheritedFiles() override;
  PosixInheritedFiles(const PosixInheritedFiles&) = delete;
  PosixInheritedFiles& operator=(const PosixInheritedFiles&) = delete;

  bool AddText(int number, std::string_view text) override;
  bool AddReport(int number) override;
  bool AddDirectory(int number, const std::vector<NamedText>& files) override;
  std::string Report() const override;
  std::string FailureText() const override { return failure_; }
  std::vector<std::pair<int, int>> Descriptors() const override;

 private:
  // A file with no name anywhere, open for reading and writing; -1 on failure.
  int AnonymousFile();
  // Keeps `fd` for the child's `number`, out of the way of every number a
  // child takes; false (the descriptor closed) when it cannot be kept.
  bool Hold(int fd, int number);
  bool Fail();  // notes errno's text

  std::string tmpdir_;
  std::vector<std::pair<int, int>> held_;  // host descriptor, child's number
  int report_fd_ = -1;
  std::optional<PrivateDirectory> directory_;
  std::string failure_;
};

}  // namespace kx::platform
