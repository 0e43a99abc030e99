#pragma once
// The join handle of the trace processing thread: the thread and the Status it ends with.

#include <future>
#include <optional>
#include <thread>

#include "etw/error.hpp"

namespace etw {

class TraceThread {
 public:
  TraceThread() = default;
  TraceThread(std::thread thread, std::future<Status> result)
      : thread_(std::move(thread)), result_(std::move(result)) {}
  TraceThread(TraceThread&&) = default;
  TraceThread& operator=(TraceThread&& other) {
    if (thread_.joinable()) thread_.detach();
    thread_ = std::move(other.thread_);
    result_ = std::move(other.result_);
    return *this;
  }
  // Dropping an unjoined handle lets the thread run on, as a detached thread.
  ~TraceThread() {
    if (thread_.joinable()) thread_.detach();
  }

  bool joinable() const { return thread_.joinable(); }

  // Waits for the thread to end. No value when it ended abnormally (an uncaught exception).
  std::optional<Status> join() {
    thread_.join();
    try {
      return result_.get();
    } catch (...) {
      return std::nullopt;
    }
  }

 private:
  std::thread thread_;
  std::future<Status> result_;
};

}  // namespace etw
