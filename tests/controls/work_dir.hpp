/*
 * Moves a test into a new empty directory for as long as the object lives, then back out, and
 * reads, writes and lists files there. Relative paths such as "logs" resolve against the directory
 * it sets, so a WorkDir must outlive their use.
 */
#pragma once
// A fresh working directory for a test, where "config.toml" and "logs" go; left and removed
// at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/fresh_dir.hpp"

namespace velmora::testing {

class WorkDir {
 public:
  // previous_ is taken before the directory changes, so the destructor can return to it.
  WorkDir() : previous_(std::filesystem::current_path()) {
    path_ = make_fresh_dir("velmora-controls");
    std::filesystem::current_path(path_);
  }
  // Leaves the directory before removing it. Owner permissions are added back so a test that
  // locked files down still gets cleaned up. Errors go to ec, so these calls don't throw from the
  // destructor.
  ~WorkDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // Not copyable: two copies would both restore and delete.
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The result files in "logs", by name.
inline std::vector<std::filesystem::path> result_files() {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory("logs")) return files;
  for (const auto& e : std::filesystem::directory_iterator("logs"))
    files.push_back(e.path());
  // Sorted because directory iteration order is unspecified.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace velmora::testing
