/*
 * Gives each instance a fresh temporary folder as XDG_RUNTIME_DIR, then restores or unsets the
 * earlier value and deletes the folder on destruction.
 */
#include "trace_test_support.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace etw::testing {

IsolatedTraceRoot::IsolatedTraceRoot() {
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
    previous_ = old;
    had_previous_ = true;
  }
  std::string pattern = std::filesystem::temp_directory_path() / "velmora-trace-test-XXXXXX";
  // mkdtemp fills the XXXXXX in place, so pattern becomes the created path; on failure the
  // environment is untouched.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
}

IsolatedTraceRoot::~IsolatedTraceRoot() {
  if (had_previous_) {
    ::setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace etw::testing
