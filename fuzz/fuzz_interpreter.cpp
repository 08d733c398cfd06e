// Command texts into the built-in interpreter over a temporary tree: the
// current directory and every program started stay inside the drive's root.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/interpreter.hpp"

namespace {

namespace fs = std::filesystem;

struct Tree {
  Tree() {
    char pattern[] = "/tmp/kx-fuzz.XXXXXX";
    base = fs::path(::mkdtemp(pattern));
    root = base / "drive";
    fs::create_directories(root / "WC30" / "Sub");
    fs::create_directories(root / "Other");
    fs::create_directories(base / "outside");
    for (const char* name : {"WC30/wcfile", "Other/TOOL.EXE", "WC30/run.BAT"}) {
      std::ofstream(root / name) << "#!/bin/sh\n";
      ::chmod((root / name).c_str(), 0755);
    }
    std::ofstream(base / "outside" / "secret") << "#!/bin/sh\n";
    ::chmod((base / "outside" / "secret").c_str(), 0755);
  }
  ~Tree() { fs::remove_all(base); }
  fs::path base;
  fs::path root;
};

class Recorder : public kx::platform::Launcher {
 public:
  explicit Recorder(const fs::path& root) : root_(root.string()) {}
  kx::platform::LaunchResult Run(const kx::platform::LaunchRequest& r) override {
    if (r.directory.rfind(root_, 0) != 0) std::abort();
    // Programs come from the drive (no PATH is set here), or the shell.
    if (r.program.rfind(root_, 0) != 0 && r.program != "/bin/sh") std::abort();
    return {};
  }
  void WriteAsChild(std::string_view) override {}

 private:
  std::string root_;
};

class NoSession : public kx::system::ChildSession {
 public:
  void HandOver() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Tree tree;
  Recorder launcher(tree.root);
  NoSession session;
  const std::vector<std::string> env = {"KALDOREX_DRIVE_C=" + tree.root.string(), "SHELL=/bin/sh"};
  kx::system::Interpreter interp(kx::system::DriveMap::FromEnvironment(env), tree.root, launcher, env);
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string command = text.substr(start, std::min<std::size_t>(end - start, 124));
    // The empty text and COMMAND.COM start a shell; they are not path work.
    if (!command.empty()) interp.Execute(command, session);
    const std::string dir = interp.CurrentHostDirectory().string();
    if (dir.rfind(tree.root.string(), 0) != 0) std::abort();
    start = end + 1;
  }
  return 0;
}
