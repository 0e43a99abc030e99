/*
 * Backs ScopedFakeTrace with one file-scope FakeTrace. The fake trace functions read their return
 * statuses from it and append each provider call to it. Constructing a ScopedFakeTrace resets that
 * state and installs the fake table. Destroying it passes null to set_trace_api.
 */
#include "fake_trace_api.hpp"

namespace velmora::testing_support {

namespace {

// Only one instance exists; each new ScopedFakeTrace overwrites it, so calls and statuses from an
// earlier test do not carry over.
FakeTrace g_fake;

uint32_t start_trace(etw::sys::TraceHandle* handle, const char*, void*) {
  *handle = 42;
  return 0;
}
uint32_t control_trace(etw::sys::TraceHandle, const char*, void*, uint32_t) {
  return g_fake.control_status;
}
uint32_t enable_trace_ex2(etw::sys::TraceHandle, const etw::Guid* provider, uint32_t code, uint8_t,
                          uint64_t, uint64_t, uint32_t, void*) {
  g_fake.calls.push_back({*provider, code});
  // Every call is recorded first. Code 1 returns the enable status, and any other code, such as 0,
  // returns the disable status.
  return code == 1 ? g_fake.enable_status : g_fake.disable_status;
}
etw::sys::TraceHandle open_trace(void*) {
  return 7;
}
uint32_t process_trace(etw::sys::TraceHandle*, uint32_t, void*, void*) {
  return 0;
}
uint32_t close_trace(etw::sys::TraceHandle) {
  return g_fake.close_status;
}
uint32_t get_last_error() {
  return 0;
}

const etw::sys::TraceApi kFakeApi{start_trace,   control_trace, enable_trace_ex2, open_trace,
                                  process_trace, close_trace,   get_last_error};

}  // namespace

ScopedFakeTrace::ScopedFakeTrace() {
  g_fake = FakeTrace{};
  etw::sys::set_trace_api(&kFakeApi);
}
ScopedFakeTrace::~ScopedFakeTrace() {
  etw::sys::set_trace_api(nullptr);
}
FakeTrace& ScopedFakeTrace::state() {
  return g_fake;
}

}  // namespace velmora::testing_support
