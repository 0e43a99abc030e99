#pragma once
// The thread "query_ft": once a second, the target's mean frame interval for the render side
// and the control panel.

#include <functional>
#include <optional>

#include "app/shared_records.hpp"
#include "etw/state.hpp"

namespace velmora {

inline constexpr uint64_t kQueryPeriodUs = 1'000'000;

// Reduces every record of the target with frame_interval; the record visited last decides,
// even when it gives no value. Takes process_names, target_name and process_records.
std::optional<double> query_frame_interval(const etw::SharedState& shared);

// Publishes one cycle's result: a value goes to the back of the queue and then to
// `send_frame_time`; no value empties the queue. The two locks are taken one after the other.
void publish_frame_interval(std::optional<double> interval, etw::Locked<std::deque<double>>& queue,
                            const std::function<void(double)>& send_frame_time);

// The thread's body: cycles until the stop flag is set. `send_frame_time` queues the
// FrameTime message for the control panel.
void query_ft_loop(etw::SharedStateHandle shared, FpsQueue queue, StopFlag stop,
                   std::function<void(double)> send_frame_time);

}  // namespace velmora
