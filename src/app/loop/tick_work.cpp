/*
 * Collects command buffers in order and hands them to the queue as one submission, emptying the
 * list after each submission.
 */
#include "app/loop/tick_work.hpp"

#include <utility>

namespace velmora {

void TickWork::add(gpu::CommandBuffer commands) {
  waiting_.push_back(std::move(commands));
}

void TickWork::submit_with(const gpu::Queue& queue, gpu::CommandBuffer frame) {
  waiting_.push_back(std::move(frame));
  queue.submit(waiting_);
  waiting_.clear();
}

void TickWork::flush(const gpu::Queue& queue) {
  if (waiting_.empty()) return;
  queue.submit(waiting_);
  waiting_.clear();
}

}  // namespace velmora
