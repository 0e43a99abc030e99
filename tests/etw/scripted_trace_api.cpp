/*
 * ScriptedTrace installs kScripted through sys::set_trace_api and points the file-level `current`
 * at itself; its destructor restores the previous table. Each call first appends its name to
 * `calls` under the mutex, then answers with the status set on the object. StartTrace copies the
 * properties block it is given into start_received and hands out session_handle. A stop with
 * handle 0 counts as a stop by name and can write stop_by_name_returns back into the caller's
 * block. Enables are recorded with their handle, provider, code and level.
 */
#include "scripted_trace_api.hpp"

#include <cstring>

namespace etw::testing {

namespace {

ScriptedTrace* current = nullptr;

void note(const char* call) {
  std::lock_guard lock(current->mutex);
  current->calls.emplace_back(call);
}

uint32_t start_trace(sys::TraceHandle* handle, const char*, void* properties) {
  note("start");
  // Copies sizeof(TraceProperties) bytes, so the caller's block must be at least that large.
  std::memcpy(current->start_received.data(), properties, current->start_received.size());
  uint32_t status = current->start_status;
  // The handle is written only for status 0 or 7007; for any other status the caller's handle is
  // left as it was.
  if (status == 0 || status == 7007) *handle = current->session_handle;
  return status;
}

uint32_t control_trace(sys::TraceHandle handle, const char*, void* properties, uint32_t) {
  // Handle 0 is taken as a stop by name; any other handle is a stop by handle.
  note(handle == 0 ? "stop_by_name" : "stop_by_handle");
  if (handle == 0 && current->stop_by_name_returns) {
    std::memcpy(properties, current->stop_by_name_returns->data(),
                current->stop_by_name_returns->size());
  }
  return handle == 0 ? current->stop_by_name_status.load() : current->stop_by_handle_status.load();
}

uint32_t enable_trace_ex2(sys::TraceHandle handle, const Guid* provider, uint32_t code,
                          uint8_t level, uint64_t, uint64_t, uint32_t, void*) {
  note("enable");
  // note has already released the mutex, so taking it again here cannot deadlock.
  std::lock_guard lock(current->mutex);
  current->enables.push_back({handle, *provider, code, level});
  return current->enable_status;
}

sys::TraceHandle open_trace(void*) {
  note("open");
  return current->trace_handle;
}

uint32_t process_trace(sys::TraceHandle*, uint32_t, void*, void*) {
  note("process");
  return current->process_status;
}

uint32_t close_trace(sys::TraceHandle) {
  note("close");
  return current->close_status;
}

uint32_t get_last_error() {
  return current->last_error;
}

const sys::TraceApi kScripted{start_trace,   control_trace, enable_trace_ex2, open_trace,
                              process_trace, close_trace,   get_last_error};

}  // namespace

ScriptedTrace::ScriptedTrace() {
  current = this;
  previous_ = sys::set_trace_api(&kScripted);
}

ScriptedTrace::~ScriptedTrace() {
  sys::set_trace_api(previous_);
  current = nullptr;
}

}  // namespace etw::testing
