#pragma once
// A place where a test's threads meet, to go on together from there: each arrives and waits
// until all have come, for at most a time limit. On std::mutex and std::condition_variable, since
// the tool chain's barrier and latch hang under contention on Windows.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmora::testing {

class MeetingPoint {
 public:
  explicit MeetingPoint(int count) : missing_(count) {}

  // Whether every thread came within the limit (false: the test waited in vain).
  bool arrive_and_wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    if (--missing_ <= 0) {
      all_came_.notify_all();
      return true;
    }
    return all_came_.wait_for(lock, limit, [&] { return missing_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_came_;
  int missing_;
};

}  // namespace velmora::testing
