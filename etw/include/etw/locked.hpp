#pragma once
// A value behind its own lock, shared through reference-counted handles.

#include <mutex>
#include <shared_mutex>

namespace etw {

template <class T>
struct Locked {
  std::mutex mutex;
  T value{};
};

template <class T>
struct RwLocked {
  std::shared_mutex mutex;
  T value{};
};

}  // namespace etw
