// The platform tables on Windows: the real process and event-tracing calls.

// windows.h first: the other system headers need its types.
#include <windows.h>

#include <evntrace.h>
#include <psapi.h>

#include <cstddef>
#include <string>

#include "etw/sys.hpp"
#include "etw/trace_layout.hpp"
#include "etw/trace_state.hpp"

namespace etw::sys {

namespace {

uint32_t start_trace(TraceHandle* handle, const char* name, void* properties) {
  TRACEHANDLE h = 0;
  ULONG status = StartTraceA(&h, name, static_cast<EVENT_TRACE_PROPERTIES*>(properties));
  *handle = h;
  return status;
}

uint32_t control_trace(TraceHandle handle, const char* name, void* properties,
                       uint32_t control_code) {
  return ControlTraceA(handle, name, static_cast<EVENT_TRACE_PROPERTIES*>(properties),
                       control_code);
}

uint32_t enable_trace_ex2(TraceHandle handle, const Guid* provider, uint32_t control_code,
                          uint8_t level, uint64_t match_any, uint64_t match_all, uint32_t timeout,
                          void* parameters) {
  return EnableTraceEx2(handle, reinterpret_cast<const GUID*>(provider), control_code, level,
                        match_any, match_all, timeout,
                        static_cast<ENABLE_TRACE_PARAMETERS*>(parameters));
}

// The returned handle says whether the open succeeded; only after a failure does the capture
// read the last error. Cleared first, so a failure that sets none reads as 0 rather than as an
// earlier call's error.
TraceHandle open_trace(void* logfile) {
  SetLastError(ERROR_SUCCESS);
  return OpenTraceA(static_cast<EVENT_TRACE_LOGFILEA*>(logfile));
}

uint32_t process_trace(TraceHandle* handles, uint32_t count, void* start_time, void* end_time) {
  return ProcessTrace(reinterpret_cast<TRACEHANDLE*>(handles), count,
                      static_cast<FILETIME*>(start_time), static_cast<FILETIME*>(end_time));
}

uint32_t close_trace(TraceHandle handle) {
  return CloseTrace(handle);
}

uint32_t last_error() {
  return GetLastError();
}

ProcessHandle open_process(uint32_t access, int inherit, uint32_t pid) {
  return OpenProcess(access, inherit, pid);
}

// Asked for in UTF-16 and given back in UTF-8, so that a name outside the ANSI code page comes
// through whole. A path of n UTF-16 units never takes fewer than n bytes, so `size` units are
// room enough for any path that fits the buffer.
uint32_t get_process_image_file_name(ProcessHandle process, char* buffer, uint32_t size) {
  std::wstring wide(size, L'\0');
  const DWORD units = GetProcessImageFileNameW(process, wide.data(), size);
  // A buffer too small for the path has one answer here, so that the caller asks again with a
  // larger one.
  if (units == 0 && GetLastError() == ERROR_BAD_LENGTH) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  if (units == 0) return 0;
  if (units >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(units), buffer,
                                        static_cast<int>(size) - 1, nullptr, nullptr);
  if (bytes <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  buffer[bytes] = '\0';
  return static_cast<uint32_t>(bytes);
}

int get_exit_code_process(ProcessHandle process, uint32_t* exit_code) {
  DWORD code = 0;
  BOOL ok = GetExitCodeProcess(process, &code);
  *exit_code = code;
  return ok;
}

int close_handle(ProcessHandle handle) {
  return CloseHandle(handle);
}

static_assert(sizeof(TraceHandle) == sizeof(TRACEHANDLE));
static_assert(sizeof(Guid) == sizeof(GUID));

// Our session properties are the system's properties followed by the name area.
static_assert(sizeof(EVENT_TRACE_PROPERTIES) == kPropertiesSize);
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.BufferSize) ==
              offsetof(TraceProperties, buffer_size));
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.Guid) == offsetof(TraceProperties, guid));
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.ClientContext) ==
              offsetof(TraceProperties, client_context));
static_assert(offsetof(EVENT_TRACE_PROPERTIES, Wnode.Flags) == offsetof(TraceProperties, flags));
static_assert(offsetof(EVENT_TRACE_PROPERTIES, LogFileMode) ==
              offsetof(TraceProperties, log_file_mode));
static_assert(offsetof(EVENT_TRACE_PROPERTIES, LogFileNameOffset) ==
              offsetof(TraceProperties, log_file_name_offset));
static_assert(offsetof(EVENT_TRACE_PROPERTIES, LoggerNameOffset) ==
              offsetof(TraceProperties, logger_name_offset));
static_assert(WNODE_FLAG_TRACED_GUID == kWnodeFlagTracedGuid);
static_assert(EVENT_TRACE_REAL_TIME_MODE == kRealTimeMode);
static_assert(PROCESS_TRACE_MODE_REAL_TIME == kProcessTraceModeRealTime);
static_assert(PROCESS_TRACE_MODE_EVENT_RECORD == kProcessTraceModeEventRecord);
static_assert(EVENT_TRACE_CONTROL_STOP == kTraceControlStop);
static_assert(EVENT_CONTROL_CODE_ENABLE_PROVIDER == kControlCodeEnableProvider);
static_assert(EVENT_CONTROL_CODE_DISABLE_PROVIDER == kControlCodeDisableProvider);
static_assert(TRACE_LEVEL_INFORMATION == kTraceLevelInformation);

}  // namespace

const TraceApi& platform_trace_api() {
  static const TraceApi api{start_trace,   control_trace, enable_trace_ex2, open_trace,
                            process_trace, close_trace,   last_error};
  return api;
}

const ProcessApi& platform_process_api() {
  static const ProcessApi api{open_process, get_process_image_file_name, get_exit_code_process,
                              close_handle, last_error};
  return api;
}

// The system keeps its sessions itself.
std::optional<std::string> trace_state_problem() {
  return std::nullopt;
}

}  // namespace etw::sys
