/*
 * Worker body: each received handle is read-locked and turned into bars. The loop stops when recv
 * yields nothing or a send fails.
 */
#include "scene/layers/bar_worker.hpp"

#include <mutex>
#include <shared_mutex>

#include "scene/layers/bar_geometry.hpp"

namespace velmora {

void bar_worker_loop(BarJobReceiver jobs, BarResultSender results) {
  while (std::optional<FrameStatsHandle> stats = jobs.recv()) {
    std::shared_lock lock((*stats)->mutex);
    const FrameStats& window = (*stats)->value;
    if (!results.send(make_bars(window.values(), window.max))) return;
  }
}

}  // namespace velmora
