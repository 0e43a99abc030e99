#pragma once
// The project's read-write lock, for every lock that readers share.
//
// On Windows it is the system's slim reader/writer lock, as the platform's own C++ runtime uses:
// the mingw-w64 tool chain's std::shared_mutex is winpthreads' rwlock, which deadlocks under
// contention there. Elsewhere it is std::shared_mutex. Either way it meets the standard's
// SharedMutex requirements, so std::shared_lock and std::unique_lock take it as they are.
// Like both of those, it is not recursive: a thread never takes a lock it already holds.

#include <mutex>         // std::unique_lock
#include <shared_mutex>  // std::shared_lock, and the lock itself off Windows

#ifdef _WIN32

namespace etw {

class SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock();
  bool try_lock();
  void unlock();

  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  // An SRWLOCK: one pointer, whose all-zero value is the unlocked lock (SRWLOCK_INIT). It is
  // kept as a plain pointer so that this header needs no system header.
  void* srw_ = nullptr;
};

}  // namespace etw

#else

namespace etw {
using SharedMutex = std::shared_mutex;
}  // namespace etw

#endif
