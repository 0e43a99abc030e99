#pragma once
// A move-only owner of one reference to a library object; released on destruction, `clone()`
// takes another reference.

#include <utility>

#include "platform/gpu/abi.hpp"

namespace velmora::gpu {

// The loaded library. Valid once `load_library` (or `Instance::create`) has succeeded.
const abi::Api& api();

namespace detail {

template <class Derived, class Raw, auto AddRef, auto Release>
class Handle {
 public:
  Handle() = default;
  // Takes over one reference that the caller owns.
  explicit Handle(Raw raw) : raw_(raw) {}
  Handle(Handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      raw_ = std::exchange(other.raw_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  Raw raw() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  void reset() {
    if (raw_) (api().*Release)(std::exchange(raw_, nullptr));
  }
  Derived clone() const {
    if (raw_) (api().*AddRef)(raw_);
    return Derived(raw_);
  }

 protected:
  Raw raw_ = nullptr;
};

}  // namespace detail
}  // namespace velmora::gpu
