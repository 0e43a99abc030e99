#pragma once
// A trace system for tests: every session call succeeds unless a test says otherwise, and
// every provider change is recorded.

#include <cstdint>
#include <vector>

#include "etw/guid.hpp"
#include "etw/sys.hpp"

namespace velmora::testing_support {

struct ProviderCall {
  etw::Guid provider;
  uint32_t control_code;  // 1 enable, 0 disable
};

struct FakeTrace {
  std::vector<ProviderCall> calls;
  uint32_t enable_status = 0;
  uint32_t disable_status = 0;
  uint32_t close_status = 0;
  uint32_t control_status = 4201;  // no session of that name
};

// Installs the fake table for the lifetime of the object; the platform's comes back after.
class ScopedFakeTrace {
 public:
  ScopedFakeTrace();
  ~ScopedFakeTrace();
  FakeTrace& state();
};

}  // namespace velmora::testing_support
