#pragma once
// The bar worker of the threaded bar chart: it turns each statistics handle it is sent into the
// window's bars and sends them back.

#include <vector>

#include "runtime/channel.hpp"
#include "scene/frame_stats.hpp"
#include "scene/layers/bar.hpp"

namespace velmora {

using BarJobSender = Sender<FrameStatsHandle>;
using BarJobReceiver = Receiver<FrameStatsHandle>;
using BarResultSender = Sender<std::vector<Bar>>;
using BarResultReceiver = Receiver<std::vector<Bar>>;

// Runs until the job channel has ended and is drained, or until a list cannot be sent because
// the layer is gone. Holds each job's read lock while it builds and sends its list.
void bar_worker_loop(BarJobReceiver jobs, BarResultSender results);

}  // namespace velmora
