#pragma once
// The system's loader of shared libraries, as library.cpp needs it (one implementation per
// system: library_posix.cpp, library_win.cpp).

#include <string>

#include "etw/result.hpp"

namespace velmora::gpu::os {

// Where the library is looked for when $VELMORA_GPU_LIB does not say.
std::string builtin_library_path();
// $VELMORA_GPU_LIB as UTF-8, or empty.
std::string library_path_from_environment();
// Loads the library for the life of the process; the error is the loader's text.
etw::Result<void*, std::string> open_library(const std::string& path);
// The exported function `name`, or null.
void* find_function(void* library, const char* name);

}  // namespace velmora::gpu::os
