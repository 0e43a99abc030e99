#pragma once
// A test's threads that run until told to stop. Their end is awaited for at most a time limit:
// past it they are taken as stuck, and since a stuck thread cannot be joined, the process ends
// there with one line naming every thread still running. On std::mutex and
// std::condition_variable, since the tool chain's barrier and latch hang under contention on
// Windows.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::testing_support {

class Crew {
 public:
  using Body = std::function<void(const std::atomic<bool>& stop)>;

  Crew() = default;
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew() {
    if (!threads_.empty()) stop_and_join(std::chrono::seconds(60), "the crew was left running");
  }

  // Starts a thread that runs `body` until the stop flag it is given is set.
  void add(std::string name, Body body) {
    std::lock_guard lock(mutex_);
    names_.push_back(name);
    threads_.emplace_back([this, name = std::move(name), body = std::move(body)] {
      body(stop_);
      std::lock_guard lock(mutex_);
      ended_.push_back(name);
      changed_.notify_all();
    });
  }

  // Tells every thread to stop and joins them. Past `limit` the process ends with a line that
  // names the threads still running and says what that means (`meaning`).
  void stop_and_join(std::chrono::seconds limit, const char* meaning) {
    stop_ = true;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_for(lock, limit, [&] { return ended_.size() == names_.size(); })) {
        std::string stuck;
        for (const std::string& name : names_) {
          if (std::find(ended_.begin(), ended_.end(), name) != ended_.end()) continue;
          stuck += (stuck.empty() ? "\"" : ", \"") + name + "\"";
        }
        std::fprintf(stderr,
                     "FAIL: %zu of %zu threads had not ended %lld s after the stop (%s): %s\n",
                     names_.size() - ended_.size(), names_.size(),
                     static_cast<long long>(limit.count()), meaning, stuck.c_str());
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
    for (auto& t : threads_)
      t.join();
    threads_.clear();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
  std::vector<std::string> ended_;
};

}  // namespace velmora::testing_support
