#pragma once
// Helpers for the trace session and consumer tests: a private trace-system root per test, a
// scripted system-call table, and console capture.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "etw/guid.hpp"
#include "etw/sys.hpp"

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

// A trace table whose calls answer with the statuses set here, recording what they were given.
// Installed for the object's lifetime; one at a time.
struct ScriptedTrace {
  ScriptedTrace();
  ~ScriptedTrace();
  ScriptedTrace(const ScriptedTrace&) = delete;
  ScriptedTrace& operator=(const ScriptedTrace&) = delete;

  struct Enable {
    sys::TraceHandle handle;
    Guid provider;
    uint32_t control_code;
    uint8_t level;
  };

  std::atomic<uint32_t> start_status{0};
  std::atomic<uint32_t> stop_by_name_status{4201};
  std::atomic<uint32_t> stop_by_handle_status{0};
  std::atomic<uint32_t> enable_status{0};
  std::atomic<uint32_t> open_last_error{0};
  std::atomic<uint32_t> process_status{0};
  std::atomic<uint32_t> close_status{0};
  sys::TraceHandle session_handle = 0x51;
  sys::TraceHandle trace_handle = 0x71;

  std::mutex mutex;
  std::vector<Enable> enables;
  std::vector<std::string> calls;  // "start", "stop_by_name", "stop_by_handle", ...

 private:
  const sys::TraceApi* previous_;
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
