// Loading the WebGPU library at run time and looking up its entry points.
#include <mutex>
#include <string>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/library_os.hpp"

namespace velmora::gpu {
namespace {

// Loads the WebGPU library at most once per process and fills the one shared function table,
// looking up each entry point by its name with "wgpu" in front; api() hands out that table. The
// load runs under call_once, so every later call reports the first outcome.
abi::Api g_api;

struct LoadOutcome {
  bool ok = false;
  std::string error;
};

LoadOutcome load_entry_points(const std::string& path) {
  auto library = os::open_library(path);
  if (!library) return {false, library.error()};
// The first missing entry point ends the lookup, leaving later pointers unset, and the error names
// it with the path.
#define VELMORA_GPU_LOOKUP(name, ret, ...)                                                      \
  g_api.name =                                                                                  \
      reinterpret_cast<decltype(g_api.name)>(os::find_function(library.value(), "wgpu" #name)); \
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
  // An empty environment value counts as unset and falls back to the built-in path.
  std::string from_env = os::library_path_from_environment();
  return from_env.empty() ? os::builtin_library_path() : from_env;
}

Result<void, std::string> load_library(const std::string& path) {
  static std::once_flag once;
  static LoadOutcome outcome;
  // Only the first call's path is used; a failure is kept and never retried.
  std::call_once(once, [&] { outcome = load_entry_points(path); });
  if (!outcome.ok) return err(outcome.error);
  return {};
}

}  // namespace velmora::gpu
