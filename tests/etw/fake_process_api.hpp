#pragma once
// A process table for tests: pids map to image paths; opening, querying and closing can be
// made to fail. Installed for the lifetime of a FakeProcesses object.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "etw/sys.hpp"

namespace etw::testing {

struct FakeProcesses {
  FakeProcesses();
  ~FakeProcesses();
  FakeProcesses(const FakeProcesses&) = delete;
  FakeProcesses& operator=(const FakeProcesses&) = delete;

  void add(uint32_t pid, std::string image_path);

  std::mutex mutex;
  std::map<uint32_t, std::string> paths;  // pid -> image path; missing pids cannot be opened
  uint32_t query_error = 0;               // non-zero: the image query fails with it
  uint32_t short_buffer_error = 24;       // the image query's answer to a buffer too small
  uint32_t close_error = 0;               // non-zero: closing fails with it
  int opens = 0;
  int open_handles = 0;

 private:
  const sys::ProcessApi* previous_;
};

}  // namespace etw::testing
