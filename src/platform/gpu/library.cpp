// Loading the WebGPU library at run time and looking up its entry points.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/gpu/gpu.hpp"

#ifndef VELMORA_DEFAULT_GPU_LIB
#define VELMORA_DEFAULT_GPU_LIB "libwebgpu_wrapper.so"
#endif

namespace velmora::gpu {
namespace {

abi::Api g_api;

struct LoadOutcome {
  bool ok = false;
  std::string error;
};

LoadOutcome load_entry_points(const std::string& path) {
  // The library stays loaded for the life of the process.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    return {false, why ? why : "cannot load " + path};
  }
#define VELMORA_GPU_LOOKUP(name, ret, ...)                                           \
  g_api.name = reinterpret_cast<decltype(g_api.name)>(dlsym(library, "wgpu" #name)); \
  if (!g_api.name) return {false, "missing entry point wgpu" #name " in " + path};
  VELMORA_GPU_ENTRY_POINTS(VELMORA_GPU_LOOKUP)
#undef VELMORA_GPU_LOOKUP
  return {true, {}};
}

}  // namespace

const abi::Api& api() {
  return g_api;
}

std::string default_library_path() {
  const char* from_env = std::getenv("VELMORA_GPU_LIB");
  return from_env && *from_env ? from_env : VELMORA_DEFAULT_GPU_LIB;
}

Result<void, std::string> load_library(const std::string& path) {
  static std::once_flag once;
  static LoadOutcome outcome;
  std::call_once(once, [&] { outcome = load_entry_points(path); });
  if (!outcome.ok) return err(outcome.error);
  return {};
}

}  // namespace velmora::gpu
