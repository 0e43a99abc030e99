#pragma once
// oneTBB hands a task from the thread that makes it to the worker that runs it, and the task's
// end to the thread that waits for it, inside its own library, which ThreadSanitizer does not
// see: without a word it would take every task's captures and results for races. A body made
// with handed_over() states those hand-offs to it, and nothing more, so that a race between
// tasks, or between a task and code outside the batch, is still reported. In other builds the
// wrapper only forwards the call.

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace velmora {

namespace detail {
#if defined(__SANITIZE_THREAD__)
inline void acquire(const void* at) {
  __tsan_acquire(const_cast<void*>(at));
}
inline void release(const void* at) {
  __tsan_release(const_cast<void*>(at));
}
#else
inline void acquire(const void*) {}
inline void release(const void*) {}
#endif
}  // namespace detail

// What a batch of tasks did, as seen by the thread that waits for them: call waited() after the
// wait returns.
class TaskBatch {
 public:
  void waited() const { detail::acquire(this); }
  void ended() const { detail::release(this); }
  // The task memory the library recycles within a batch was last written by a finished task.
  void reusing() const { detail::acquire(this); }
};

template <class F>
class HandedOver {
 public:
  HandedOver(F body, const TaskBatch& batch) : ends_(batch), body_(std::move(body)) {
    detail::release(this);
  }
  // The library copies a body when it splits a loop's range, on whichever thread splits it.
  HandedOver(const HandedOver& other) : ends_(taken(other)), body_(other.body_) {
    detail::release(this);
  }
  HandedOver(HandedOver&& other) noexcept : ends_(taken(other)), body_(std::move(other.body_)) {
    detail::release(this);
  }
  HandedOver& operator=(const HandedOver&) = delete;
  HandedOver& operator=(HandedOver&&) = delete;

  template <class... Args>
  void operator()(Args&&... args) const {
    detail::acquire(this);
    body_(std::forward<Args>(args)...);
    ends_.batch->ended();
  }

 private:
  // Made first and destroyed last: the memory may be a finished task's, and the end is stated
  // once the body and its captures are gone.
  struct Ends {
    explicit Ends(const TaskBatch& of) : batch((of.reusing(), &of)) {}
    ~Ends() { batch->ended(); }
    const TaskBatch* batch;
  };

  static const TaskBatch& taken(const HandedOver& from) {
    detail::acquire(&from);
    return *from.ends_.batch;
  }

  Ends ends_;
  F body_;
};

// `body` as a oneTBB task or loop body of `batch`.
template <class F>
HandedOver<F> handed_over(F body, const TaskBatch& batch) {
  return HandedOver<F>(std::move(body), batch);
}

}  // namespace velmora
