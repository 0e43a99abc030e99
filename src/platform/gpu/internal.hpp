#pragma once
// Helpers shared by the GPU layer's sources.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/gpu/gpu.hpp"

namespace velmora::gpu {

// No label for an empty text.
inline abi::StringView label_view(std::string_view text) {
  return text.empty() ? abi::null_view() : abi::to_view(text.data(), text.size());
}
inline std::string to_string(abi::StringView view) {
  if (!view.data) return {};
  return view.length == abi::kStrlen ? std::string(view.data) : std::string(view.data, view.length);
}

// Marks every OpenGL ES library now loaded (EGL, its dispatch and the vendor's driver) never to
// be unloaded (gl_libraries.cpp). The Windows library has no OpenGL ES back end.
#ifdef _WIN32
inline void keep_gl_libraries_loaded() {}
#else
void keep_gl_libraries_loaded();
#endif

namespace detail {

// What every clone of a Device shares. It outlives the device object: the library's device-lost
// callback (which always runs, at the latest when the device is destroyed) drops the last
// reference, so the uncaptured-error callback never sees it freed.
struct DeviceContext {
  Instance instance;
  bool thread_safe = false;
  std::atomic<uint64_t> errors{0};
  mutable std::mutex last_error_lock;
  std::string last_error;
};

}  // namespace detail
}  // namespace velmora::gpu
