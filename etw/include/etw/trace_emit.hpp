#pragma once
// The producer side of our trace system on Linux: sends a graphics provider's present event,
// as a presenting program would, to every running session that enabled the provider.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "etw/guid.hpp"
#include "etw/trace_layout.hpp"

namespace etw::sys {

class PresentEmitter {
 public:
  PresentEmitter();
  ~PresentEmitter();
  PresentEmitter(const PresentEmitter&) = delete;
  PresentEmitter& operator=(const PresentEmitter&) = delete;

  // Sends one event without blocking; returns how many consumers it reached (an event for a
  // consumer whose queue is full is dropped). Sessions and their providers are looked up
  // again every few milliseconds.
  size_t emit(const Guid& provider, uint16_t event_id, uint8_t level = kTraceLevelInformation);

  static constexpr std::chrono::milliseconds kRefreshInterval{50};

 private:
  struct Targets;
  void refresh();

  std::unique_ptr<Targets> targets_;
  std::chrono::steady_clock::time_point refreshed_{};
};

}  // namespace etw::sys
