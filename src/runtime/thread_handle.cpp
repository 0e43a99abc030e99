/*
 * Runs a body on a named thread, catches any exception that ends it and keeps its text in a heap
 * slot that join reads after waiting. The slot lives on the heap so the pointer the thread
 * captured stays valid when the handle is moved. A handle that is never joined detaches its
 * thread.
 */
#include "runtime/thread_handle.hpp"

#include "etw/console.hpp"
#include "etw/thread_name.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>

namespace velmora {

ThreadHandle ThreadHandle::spawn(std::string name, std::function<void()> body) {
  ThreadHandle handle;
  handle.name_ = std::move(name);
  handle.failure_ = std::make_unique<std::optional<std::string>>();
  try {
    handle.thread_ =
        std::thread([name = handle.name_, failure = handle.failure_.get(), body = std::move(body)] {
          if (!name.empty()) etw::name_this_thread(name);
          try {
            body();
          } catch (const std::exception& e) {
            *failure = e.what();
          } catch (...) {
            *failure = "unknown exception";
          }
        });
  } catch (const std::system_error& e) {
    etw::write_console(stderr, "failed to spawn thread " + handle.name_ + ": " + e.what() + "\n");
    std::abort();
  }
  return handle;
}

ThreadHandle::~ThreadHandle() {
  // A handle dropped without a join leaves its thread to end with the process.
  if (thread_.joinable()) thread_.detach();
}

etw::Result<void, std::string> ThreadHandle::join() {
  if (thread_.joinable()) thread_.join();
  // The join above orders the thread's write before this read; a second join finds the same
  // failure again.
  if (*failure_) return etw::err(**failure_);
  return {};
}

}  // namespace velmora
