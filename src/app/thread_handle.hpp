#pragma once
// A named thread whose join tells whether its body ended normally or on an uncaught exception.

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace velmora {

class ThreadHandle {
 public:
  // Starts `body` on a new thread named `name`; a thread that cannot be started stops the
  // program with a diagnostic on the error stream.
  static ThreadHandle spawn(std::string name, std::function<void()> body);

  ThreadHandle(ThreadHandle&&) noexcept = default;
  ThreadHandle& operator=(ThreadHandle&&) = delete;
  ~ThreadHandle();

  const std::string& name() const { return name_; }
  // Waits for the thread; true when its body returned, false when an exception ended it.
  bool join();

 private:
  ThreadHandle() = default;

  std::string name_;
  std::unique_ptr<bool> failed_;
  std::thread thread_;
};

}  // namespace velmora
