#pragma once
// Builder tasks on the async run time (oneTBB): spawn returns a join handle, join waits for the
// task and gives its result, or rethrows what the task threw.

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include <tbb/task_group.h>

namespace velmora {

template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(tbb::task_group& group, std::future<T> result)
      : group_(&group), result_(std::move(result)) {}

  // The calling thread helps run queued tasks while it waits, so joining never depends on a
  // free worker thread.
  T join() {
    group_->wait();
    return result_.get();
  }

 private:
  tbb::task_group* group_;
  std::future<T> result_;
};

class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner() { group_.wait(); }

  template <class F>
  JoinHandle<std::invoke_result_t<F>> spawn(F task) {
    using T = std::invoke_result_t<F>;
    auto packaged = std::make_shared<std::packaged_task<T()>>(std::move(task));
    std::future<T> result = packaged->get_future();
    group_.run([packaged] { (*packaged)(); });
    return JoinHandle<T>(group_, std::move(result));
  }

 private:
  tbb::task_group group_;
};

}  // namespace velmora
