#pragma once

#include <cstdint>

namespace velmora {

// The sample count pipelines and the multisample texture are made with: 1 and 4, the counts
// every device supports, as configured; any other value falls back to 4.
constexpr uint32_t usable_sample_count(uint32_t msaa) {
  return msaa == 1 ? 1 : 4;
}

}  // namespace velmora
