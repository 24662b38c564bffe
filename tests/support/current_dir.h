// The process's current folder held for a test: opening a photo and the
// serial-number save move it, and a test that looks at it puts it back at
// the end of its scope, however the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace lumikado::testing {

class CurrentDir {
 public:
  // Keeps the folder as it is now; the test may move it meanwhile.
  CurrentDir() : saved_(std::filesystem::current_path()) {}
  // Keeps the folder as it is now and moves into `dir`.
  explicit CurrentDir(const std::string& dir) : CurrentDir() { std::filesystem::current_path(dir); }
  ~CurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace lumikado::testing
