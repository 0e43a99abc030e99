#pragma once
// Builder tasks on the async run time (oneTBB): spawn returns a join handle, join waits for the
// task and gives its result, or rethrows what the task threw. A runner made not concurrent runs
// each task on the calling thread as it is spawned (for a device only that thread may use).

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include <tbb/task_group.h>

#include "runtime/task_handoff.hpp"

namespace velmora {

class TaskRunner;

template <class T>
class JoinHandle {
 public:
  JoinHandle(TaskRunner& runner, std::future<T> result)
      : runner_(&runner), result_(std::move(result)) {}

  // The calling thread helps run queued tasks while it waits, so joining never depends on a
  // free worker thread.
  T join();

 private:
  TaskRunner* runner_;
  std::future<T> result_;
};

class TaskRunner {
 public:
  explicit TaskRunner(bool concurrent = true) : concurrent_(concurrent) {}
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner() { wait(); }

  template <class F>
  JoinHandle<std::invoke_result_t<F>> spawn(F task) {
    using T = std::invoke_result_t<F>;
    auto packaged = std::make_shared<std::packaged_task<T()>>(std::move(task));
    std::future<T> result = packaged->get_future();
    if (concurrent_)
      group_.run(handed_over([packaged] { (*packaged)(); }, batch_));
    else
      (*packaged)();
    return JoinHandle<T>(*this, std::move(result));
  }

 private:
  template <class T>
  friend class JoinHandle;

  // Until every task spawned so far has ended.
  void wait() {
    group_.wait();
    batch_.waited();
  }

  bool concurrent_;
  TaskBatch batch_;
  tbb::task_group group_;
};

template <class T>
T JoinHandle<T>::join() {
  runner_->wait();
  return result_.get();
}

}  // namespace velmora
