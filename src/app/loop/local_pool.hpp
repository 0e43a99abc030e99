#pragma once
// A single-thread executor beside the event loop: work spawned on it runs on the UI thread
// when the loop runs the pool.

#include <deque>
#include <functional>

namespace velmora {

class LocalPool {
 public:
  void spawn(std::function<void()> work) { queue_.push_back(std::move(work)); }

  // Runs queued work, including work spawned meanwhile, until none is left.
  void run_until_stalled() {
    while (!queue_.empty()) {
      auto work = std::move(queue_.front());
      queue_.pop_front();
      work();
    }
  }

 private:
  std::deque<std::function<void()>> queue_;
};

}  // namespace velmora
