// Shared libraries through dlopen.
#include <dlfcn.h>

#include <cstdlib>

#include "platform/gpu/library_os.hpp"

#ifndef VELMORA_DEFAULT_GPU_LIB
// A bare file name with no slash, so dlopen looks for it through the loader's usual search rather
// than a fixed folder.
#define VELMORA_DEFAULT_GPU_LIB "libwebgpu_wrapper.so"
#endif

namespace velmora::gpu::os {

std::string builtin_library_path() {
  return VELMORA_DEFAULT_GPU_LIB;
}

std::string library_path_from_environment() {
  const char* from_env = std::getenv("VELMORA_GPU_LIB");
  return from_env ? from_env : "";
}

etw::Result<void*, std::string> open_library(const std::string& path) {
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps this
  // library's symbols from resolving those of libraries loaded afterwards.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library) return library;
  const char* why = dlerror();
  // dlerror can return null, so a fallback text naming the path is used.
  return etw::err(why ? std::string(why) : "cannot load " + path);
}

void* find_function(void* library, const char* name) {
  return dlsym(library, name);
}

}  // namespace velmora::gpu::os
