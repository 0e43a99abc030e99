// etw::SharedMutex on Windows: the system's slim reader/writer lock.

#include "etw/shared_mutex.hpp"

#include <windows.h>

namespace etw {
namespace {

// The lock lives in the pointer-sized member, so the build fails unless SRWLOCK matches a pointer
// in size and alignment.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && alignof(SRWLOCK) == alignof(void*));

PSRWLOCK srw(void*& storage) {
  return reinterpret_cast<PSRWLOCK>(&storage);
}

}  // namespace

void SharedMutex::lock() {
  AcquireSRWLockExclusive(srw(srw_));
}
// The try forms return true only when the lock was taken without waiting.
bool SharedMutex::try_lock() {
  return TryAcquireSRWLockExclusive(srw(srw_)) != 0;
}
void SharedMutex::unlock() {
  ReleaseSRWLockExclusive(srw(srw_));
}

void SharedMutex::lock_shared() {
  AcquireSRWLockShared(srw(srw_));
}
bool SharedMutex::try_lock_shared() {
  return TryAcquireSRWLockShared(srw(srw_)) != 0;
}
void SharedMutex::unlock_shared() {
  ReleaseSRWLockShared(srw(srw_));
}

}  // namespace etw
