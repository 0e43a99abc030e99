#pragma once
// The seam to the operating system: every system call the capture makes goes through one of
// these tables. The platform's own table is used unless a test installs another.

#include <cstdint>

#include "etw/guid.hpp"

namespace etw::sys {

using TraceHandle = uint64_t;
using ProcessHandle = void*;

inline constexpr TraceHandle kInvalidProcessTraceHandle = ~TraceHandle{0};
inline constexpr uint32_t kProcessQueryLimitedInformation = 0x1000;
inline constexpr uint32_t kStillActive = 259;

struct TraceApi {
  uint32_t (*start_trace)(TraceHandle* handle, const char* name, void* properties);
  uint32_t (*control_trace)(TraceHandle handle, const char* name, void* properties,
                            uint32_t control_code);
  uint32_t (*enable_trace_ex2)(TraceHandle handle, const Guid* provider, uint32_t control_code,
                               uint8_t level, uint64_t match_any, uint64_t match_all,
                               uint32_t timeout, void* parameters);
  // kInvalidProcessTraceHandle on failure, and get_last_error then says why; any other handle
  // is an open trace, whatever the last error holds.
  TraceHandle (*open_trace)(void* logfile);
  uint32_t (*process_trace)(TraceHandle* handles, uint32_t count, void* start_time, void* end_time);
  uint32_t (*close_trace)(TraceHandle handle);
  uint32_t (*get_last_error)();
};

struct ProcessApi {
  ProcessHandle (*open_process)(uint32_t access, int inherit, uint32_t pid);
  // The process's image path in the system's device form, in UTF-8, zero-terminated, into
  // `size` bytes; its length in bytes, or 0 on failure (the last error says why).
  uint32_t (*get_process_image_file_name)(ProcessHandle process, char* buffer, uint32_t size);
  int (*get_exit_code_process)(ProcessHandle process, uint32_t* exit_code);
  int (*close_handle)(ProcessHandle handle);
  uint32_t (*get_last_error)();
};

const TraceApi& trace_api();
const ProcessApi& process_api();
const TraceApi& platform_trace_api();
const ProcessApi& platform_process_api();

// Installs a table (nullptr: the platform's again); returns the one installed before.
const TraceApi* set_trace_api(const TraceApi* api);
const ProcessApi* set_process_api(const ProcessApi* api);

}  // namespace etw::sys
