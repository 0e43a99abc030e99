#pragma once
// A new, empty folder under the system's temporary folder, named "<prefix>-<random>"; made by
// the caller's own call, so two tests never share one.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace velmora::testing {

inline std::filesystem::path make_fresh_dir(const std::string& prefix) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = base / (prefix + "-" + std::to_string(random()));
    // false: the name is taken already
    if (std::filesystem::create_directory(dir)) return dir;
  }
  throw std::runtime_error("no fresh folder for " + prefix);
}

}  // namespace velmora::testing
