// Which system-call tables the capture uses: the platform's, or one a test installed.

#include <atomic>

#include "etw/sys.hpp"

namespace etw::sys {

namespace {
std::atomic<const TraceApi*> installed_trace{nullptr};
std::atomic<const ProcessApi*> installed_process{nullptr};
}  // namespace

const TraceApi& trace_api() {
  const TraceApi* api = installed_trace.load(std::memory_order_acquire);
  return api ? *api : platform_trace_api();
}

const ProcessApi& process_api() {
  const ProcessApi* api = installed_process.load(std::memory_order_acquire);
  return api ? *api : platform_process_api();
}

const TraceApi* set_trace_api(const TraceApi* api) {
  return installed_trace.exchange(api);
}

const ProcessApi* set_process_api(const ProcessApi* api) {
  return installed_process.exchange(api);
}

}  // namespace etw::sys
