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

namespace {

ScriptedTrace* current = nullptr;

void note(const char* call) {
  std::lock_guard lock(current->mutex);
  current->calls.emplace_back(call);
}

uint32_t start_trace(sys::TraceHandle* handle, const char*, void*) {
  note("start");
  uint32_t status = current->start_status;
  if (status == 0 || status == 7007) *handle = current->session_handle;
  return status;
}

uint32_t control_trace(sys::TraceHandle handle, const char*, void*, uint32_t) {
  note(handle == 0 ? "stop_by_name" : "stop_by_handle");
  return handle == 0 ? current->stop_by_name_status.load() : current->stop_by_handle_status.load();
}

uint32_t enable_trace_ex2(sys::TraceHandle handle, const Guid* provider, uint32_t code,
                          uint8_t level, uint64_t, uint64_t, uint32_t, void*) {
  note("enable");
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
  return current->open_last_error;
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
