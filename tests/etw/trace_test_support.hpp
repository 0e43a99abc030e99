#pragma once
// Helpers for the trace session and consumer tests: a private trace-system root per test, the
// scripted system-call table, and console capture.

#include <string>

#include <gtest/gtest.h>

#include "scripted_trace_api.hpp"

namespace etw::testing {

// Points XDG_RUNTIME_DIR at a fresh folder for the object's lifetime, so tests running in
// parallel never meet each other's sessions. Create it before any thread starts.
class IsolatedTraceRoot {
 public:
  IsolatedTraceRoot();
  ~IsolatedTraceRoot();
  IsolatedTraceRoot(const IsolatedTraceRoot&) = delete;
  IsolatedTraceRoot& operator=(const IsolatedTraceRoot&) = delete;

  const std::string& runtime_dir() const { return dir_; }
  // The trace system's own folder inside it.
  std::string trace_root() const { return dir_ + "/velmora-trace"; }

 private:
  std::string dir_;
  std::string previous_;
  bool had_previous_ = false;
};

// What a piece of code wrote to standard output and the error stream.
struct Console {
  std::string out;
  std::string err;
};
template <class F>
Console capture_console(F&& body) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  body();
  Console c;
  c.out = ::testing::internal::GetCapturedStdout();
  c.err = ::testing::internal::GetCapturedStderr();
  return c;
}

}  // namespace etw::testing
