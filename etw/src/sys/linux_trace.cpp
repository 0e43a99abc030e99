// The trace system stand-in. Not yet implemented: every call reports that it is unsupported.

#include "etw/error.hpp"
#include "linux.hpp"

namespace etw::sys::linux_impl {

namespace {
constexpr uint32_t kNotSupported = 50;
}

uint32_t start_trace(TraceHandle*, const char*, void*) {
  return kNotSupported;
}
uint32_t control_trace(TraceHandle, const char*, void*, uint32_t) {
  return kNotSupported;
}
uint32_t enable_trace_ex2(TraceHandle, const Guid*, uint32_t, uint8_t, uint64_t, uint64_t, uint32_t,
                          void*) {
  return kNotSupported;
}
TraceHandle open_trace(void*) {
  set_last_error(kNotSupported);
  return kInvalidProcessTraceHandle;
}
uint32_t process_trace(TraceHandle*, uint32_t, void*, void*) {
  return kNotSupported;
}
uint32_t close_trace(TraceHandle) {
  return kNotSupported;
}

}  // namespace etw::sys::linux_impl
