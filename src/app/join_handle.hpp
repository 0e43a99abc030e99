#pragma once
// A named thread whose join tells whether its body ended normally or on an uncaught exception.

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace velmora {

class JoinHandle {
 public:
  // Starts `body` on a new thread named `name`; a thread that cannot be started stops the
  // program with a diagnostic on the error stream.
  static JoinHandle spawn(std::string name, std::function<void()> body);

  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) = delete;
  ~JoinHandle();

  const std::string& name() const { return name_; }
  // Waits for the thread; true when its body returned, false when an exception ended it.
  bool join();

 private:
  JoinHandle() = default;

  std::string name_;
  std::unique_ptr<bool> failed_;
  std::thread thread_;
};

}  // namespace velmora
