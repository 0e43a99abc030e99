#pragma once
// A scripted trace table for the session and consumer tests, on both systems: every call answers
// with the status set here and records what it was given.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "etw/guid.hpp"
#include "etw/sys.hpp"
#include "etw/trace_layout.hpp"

namespace etw::testing {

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
  std::atomic<uint32_t> last_error{0};
  std::atomic<uint32_t> process_status{0};
  std::atomic<uint32_t> close_status{0};
  sys::TraceHandle session_handle = 0x51;
  sys::TraceHandle trace_handle = 0x71;  // what OpenTrace returns

  using PropertiesBytes = std::array<unsigned char, sizeof(TraceProperties)>;
  // What a stop by name writes back into the properties block (the stopped session's
  // statistics, handle and name); nothing when unset.
  std::optional<PropertiesBytes> stop_by_name_returns;
  // The properties block as StartTrace was given it.
  PropertiesBytes start_received{};

  std::mutex mutex;
  std::vector<Enable> enables;
  std::vector<std::string> calls;  // "start", "stop_by_name", "stop_by_handle", ...

 private:
  const sys::TraceApi* previous_;
};

}  // namespace etw::testing
