#pragma once
// The one-byte user event that other threads post to the window event loop.

#include <cstdint>
#include <functional>
#include <optional>

#include "etw/provider.hpp"

namespace velmora {

// 0 to 4 switch to the provider of that number; 5 and 6 drive the frame clock.
enum class LoopEvent : uint8_t {
  D3D9 = 0,
  DXGKRNL = 1,
  DXGI = 2,
  DwmCore = 3,
  Default = 4,
  Tick = 5,
  FpsReady = 6,
};

inline LoopEvent switch_event(etw::Provider p) {
  return static_cast<LoopEvent>(p);
}

// The provider a switch event names; none for Tick and FpsReady.
inline std::optional<etw::Provider> switch_target(LoopEvent e) {
  return etw::provider_from_byte(static_cast<uint8_t>(e));
}

// Posts one event to the event loop from any thread; false when the loop is gone.
using PostEvent = std::function<bool(LoopEvent)>;

}  // namespace velmora
