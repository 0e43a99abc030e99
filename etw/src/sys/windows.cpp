// The platform tables on Windows: the real process and event-tracing calls.

#include <evntrace.h>
#include <psapi.h>
#include <windows.h>

#include "etw/sys.hpp"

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

TraceHandle open_trace(void* logfile) {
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

uint32_t get_process_image_file_name(ProcessHandle process, char* buffer, uint32_t size) {
  return GetProcessImageFileNameA(process, buffer, size);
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

}  // namespace etw::sys
