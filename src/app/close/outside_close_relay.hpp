#pragma once
// The process-wide part of the outside-close watch that both systems share: whether a close
// from outside is being watched for, and the one close request it makes.

#include <functional>
#include <mutex>

namespace velmora::outside_close {

enum class Answer {
  NotWatched,  // no watch: the close takes its default effect
  Requested,   // the close request was made now
  Closing,     // an earlier close made it; this one is dropped
};

class Relay {
 public:
  void watch(std::function<void()> request_close) {
    std::lock_guard lock(mutex_);
    request_close_ = std::move(request_close);
    requested_ = false;
  }
  void stop() {
    std::lock_guard lock(mutex_);
    request_close_ = nullptr;
  }
  Answer close() {
    std::lock_guard lock(mutex_);
    if (!request_close_) return Answer::NotWatched;
    if (requested_) return Answer::Closing;
    requested_ = true;
    request_close_();
    return Answer::Requested;
  }

 private:
  std::mutex mutex_;
  std::function<void()> request_close_;
  bool requested_ = false;
};

inline Relay& relay() {
  static Relay r;
  return r;
}

}  // namespace velmora::outside_close
