/*
 * Gives Settings a googletest printer and gives each test its own working directory, so that the
 * relative "config.toml" which the settings reader and writer use lands in a directory no other
 * test touches. SetUp records the current directory before switching into the one make_fresh_dir
 * returns. TearDown switches back before deleting that directory and everything in it. The file
 * helpers take relative paths, so they act on that per-test directory.
 */
#pragma once
// Test helpers: a fresh working directory per test (where "config.toml" is read and written)
// and readable failure output for Settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/fresh_dir.hpp"
#include "settings/settings.hpp"

namespace velmora {

// googletest finds this overload by argument-dependent lookup because it sits in Settings'
// namespace, so failing comparisons print every field instead of raw bytes.
inline void PrintTo(const Settings& s, std::ostream* os) {
  // std::to_string prints six decimals, so an upper threshold of 60 shows as "Some(60.000000)" and
  // an absent one shows as "None".
  auto threshold = [](const std::optional<double>& t) {
    return t ? "Some(" + std::to_string(*t) + ")" : std::string("None");
  };
  *os << "{target " << debug_text(s.target_program) << ", upper " << threshold(s.upper)
      << ", lower " << threshold(s.lower) << ", msaa " << s.msaa << ", provider "
      << etw::debug_name(s.provider) << ", api " << debug_name(s.api) << ", encode "
      << debug_name(s.encode) << ", chart " << debug_name(s.chart) << ", previous "
      << etw::debug_name(s.previous_provider) << "}";
}

}  // namespace velmora

namespace velmora::testing {

class WorkDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = make_fresh_dir("velmora-settings");
    std::filesystem::current_path(dir_);
  }
  // Leaving the directory before remove_all means the process is no longer inside the directory
  // being deleted.
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  // Binary mode writes the text byte for byte, with no newline translation. The temporary stream
  // is closed at the end of the statement, so the file is complete before any later read.
  static void write_file(const std::string& text, const char* path = "config.toml") {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Reads the whole file unchanged. If the file cannot be opened, the stream fails at once and the
  // result is an empty string.
  static std::string read_file(const char* path = "config.toml") {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names of everything in the working directory.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // directory_iterator yields entries in an unspecified order and leaves out "." and "..".
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

}  // namespace velmora::testing
