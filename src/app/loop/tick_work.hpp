#pragma once
// The ticks' GPU work, held back until the frame that follows them, so that the ticks and the
// frame reach the queue in one submission and in their order. Whatever else uses the queue in
// between (a new value for the layers, another tick, the shutdown) submits the waiting work
// first, so nothing overtakes a tick on the queue.

#include <vector>

#include "platform/gpu/gpu.hpp"

namespace velmora {

class TickWork {
 public:
  void add(gpu::CommandBuffer commands);
  bool empty() const { return waiting_.empty(); }
  // Submits the waiting ticks' work, then `frame`, in one submission.
  void submit_with(const gpu::Queue& queue, gpu::CommandBuffer frame);
  // Submits the waiting ticks' work on its own; nothing when none waits.
  void flush(const gpu::Queue& queue);

 private:
  std::vector<gpu::CommandBuffer> waiting_;
};

}  // namespace velmora
