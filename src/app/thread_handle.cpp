#include "app/thread_handle.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace velmora {

ThreadHandle ThreadHandle::spawn(std::string name, std::function<void()> body) {
  ThreadHandle handle;
  handle.name_ = std::move(name);
  handle.failed_ = std::make_unique<bool>(false);
  try {
    handle.thread_ =
        std::thread([name = handle.name_, failed = handle.failed_.get(), body = std::move(body)] {
          // Linux keeps at most 15 characters of a thread name.
          pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
          try {
            body();
          } catch (...) {
            *failed = true;
          }
        });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn thread %s: %s\n", handle.name_.c_str(), e.what());
    std::abort();
  }
  return handle;
}

ThreadHandle::~ThreadHandle() {
  // A handle dropped without a join leaves its thread to end with the process.
  if (thread_.joinable()) thread_.detach();
}

bool ThreadHandle::join() {
  if (thread_.joinable()) thread_.join();
  return !*failed_;
}

}  // namespace velmora
