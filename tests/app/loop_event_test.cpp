// The event loop's user events: which of them switch the provider, and to which.
#include "app/loop/loop_event.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using etw::Provider;

TEST(LoopEvent, EventsZeroToFourSwitchToTheirProviderTheClockEventsToNone) {
  const struct {
    LoopEvent event;
    std::optional<Provider> target;
  } cases[] = {
      {LoopEvent::D3D9, Provider::D3D9},       {LoopEvent::DXGKRNL, Provider::DXGKRNL},
      {LoopEvent::DXGI, Provider::DXGI},       {LoopEvent::DwmCore, Provider::DwmCore},
      {LoopEvent::Default, Provider::Default}, {LoopEvent::Tick, std::nullopt},
      {LoopEvent::FpsReady, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.event));
    EXPECT_EQ(switch_target(c.event), c.target);
    if (c.target) {
      EXPECT_EQ(switch_event(*c.target), c.event);
    }
  }
}

}  // namespace
}  // namespace velmora
