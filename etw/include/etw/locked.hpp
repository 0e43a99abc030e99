#pragma once
// A value behind its own lock, shared through reference-counted handles.

#include <mutex>

#include "etw/shared_mutex.hpp"

namespace etw {

template <class T>
struct Locked {
  std::mutex mutex;
  T value{};
};

template <class T>
struct RwLocked {
  SharedMutex mutex;
  T value{};
};

}  // namespace etw
