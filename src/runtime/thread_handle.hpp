#pragma once
// A named thread whose join tells whether its body ended normally or, with the exception's text,
// on an uncaught exception.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "etw/result.hpp"

namespace velmora {

class ThreadHandle {
 public:
  // Starts `body` on a new thread named `name` (an empty name leaves it unnamed); a thread that
  // cannot be started stops the program with a diagnostic on the error stream.
  static ThreadHandle spawn(std::string name, std::function<void()> body);

  ThreadHandle(ThreadHandle&&) noexcept = default;
  ThreadHandle& operator=(ThreadHandle&&) = delete;
  ~ThreadHandle();

  const std::string& name() const { return name_; }
  // Waits for the thread; fails with the exception's text when one ended its body.
  etw::Result<void, std::string> join();

 private:
  ThreadHandle() = default;

  std::string name_;
  // Set by the thread when an exception ends its body; read after the join.
  std::unique_ptr<std::optional<std::string>> failure_;
  std::thread thread_;
};

}  // namespace velmora
