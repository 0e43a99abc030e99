#pragma once
// The producer side of our trace system on Linux: sends a graphics provider's present event,
// as a presenting program would, to every running session that enabled the provider. Each
// consumer gets a buffer of its own from this producer, which holds a burst of thousands of
// events while the consumer is not reading.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
  // consumer whose buffer is full is dropped and counted). Sessions and their providers are
  // looked up again every few milliseconds; until then an event for a consumer that has just
  // closed counts as reaching it.
  size_t emit(const Guid& provider, uint16_t event_id, uint8_t level = kTraceLevelInformation);
  // Events dropped so far because a consumer's buffer was full.
  uint64_t dropped() const { return dropped_; }

  // A consumer that would not take this producer in: its socket and why. Learnt at the look for
  // sessions after the refusal came; the first one is kept.
  struct Refusal {
    std::string consumer;
    std::string reason;
  };
  const std::optional<Refusal>& refusal() const { return refusal_; }

  static constexpr std::chrono::milliseconds kRefreshInterval{50};

 private:
  struct Targets;
  void refresh();

  std::unique_ptr<Targets> targets_;
  std::chrono::steady_clock::time_point refreshed_{};
  uint64_t dropped_ = 0;
  std::optional<Refusal> refusal_;
};

}  // namespace etw::sys
