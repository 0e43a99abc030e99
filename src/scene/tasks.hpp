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

template <class T>
class JoinHandle {
 public:
  JoinHandle(tbb::task_group& group, const TaskBatch& batch, std::future<T> result)
      : group_(&group), batch_(&batch), result_(std::move(result)) {}

  // The calling thread helps run queued tasks while it waits, so joining never depends on a
  // free worker thread.
  T join() {
    group_->wait();
    batch_->waited();
    return result_.get();
  }

 private:
  tbb::task_group* group_;
  const TaskBatch* batch_;
  std::future<T> result_;
};

class TaskRunner {
 public:
  explicit TaskRunner(bool concurrent = true) : concurrent_(concurrent) {}
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner() {
    group_.wait();
    batch_.waited();
  }

  template <class F>
  JoinHandle<std::invoke_result_t<F>> spawn(F task) {
    using T = std::invoke_result_t<F>;
    auto packaged = std::make_shared<std::packaged_task<T()>>(std::move(task));
    std::future<T> result = packaged->get_future();
    if (concurrent_)
      group_.run(handed_over([packaged] { (*packaged)(); }, batch_));
    else
      (*packaged)();
    return JoinHandle<T>(group_, batch_, std::move(result));
  }

 private:
  bool concurrent_;
  TaskBatch batch_;
  tbb::task_group group_;
};

}  // namespace velmora
