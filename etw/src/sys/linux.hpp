/*
 * Declares the Linux functions behind the process and trace tables built in linux.cpp; each takes
 * the arguments of the Windows call it answers for and reports failure through a thread-local last
 * error.
 */
#pragma once
// The Linux stand-ins behind the system-call tables.

#include "etw/sys.hpp"

namespace etw::sys::linux_impl {

// The calling thread's last error, shared by the process and trace stand-ins.
void set_last_error(uint32_t code);
uint32_t get_last_error();

// Null for pid 0, access 0 or a pid with no /proc entry; any other handle is allocated and freed
// only by close_handle.
ProcessHandle open_process(uint32_t access, int inherit, uint32_t pid);
// Writes the path in backslash form with its zero and returns its length without the zero; a
// buffer too small gives 0 with kBadLength.
uint32_t get_process_image_file_name(ProcessHandle process, char* buffer, uint32_t size);
// Writes kStillActive while the process runs and 0 once it has ended.
int get_exit_code_process(ProcessHandle process, uint32_t* exit_code);
int close_handle(ProcessHandle handle);

uint32_t start_trace(TraceHandle* handle, const char* name, void* properties);
uint32_t control_trace(TraceHandle handle, const char* name, void* properties,
                       uint32_t control_code);
uint32_t enable_trace_ex2(TraceHandle handle, const Guid* provider, uint32_t control_code,
                          uint8_t level, uint64_t match_any, uint64_t match_all, uint32_t timeout,
                          void* parameters);
TraceHandle open_trace(void* logfile);
uint32_t process_trace(TraceHandle* handles, uint32_t count, void* start_time, void* end_time);
uint32_t close_trace(TraceHandle handle);

}  // namespace etw::sys::linux_impl
