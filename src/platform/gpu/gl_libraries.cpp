// Keeps the OpenGL ES libraries that the WebGPU library loads mapped for the life of the process.
//
// The WebGPU library loads EGL itself (glvnd's libEGL, which brings its GL dispatch library and
// loads the vendor's EGL and driver) and unloads it with its last instance. A thread that ever
// called into EGL holds thread-specific data whose destructor is code of those libraries; such a
// thread ending after the unload (at the latest when the process exits and the task scheduler's
// workers leave) would jump into unmapped memory. Marked RTLD_NODELETE, they are never unmapped.
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/internal.hpp"

namespace velmora::gpu {
namespace {

bool is_gl_library(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::string_view prefix : {"libEGL", "libGLdispatch", "libGLES", "libglapi"}) {
    if (file.starts_with(prefix)) return true;
  }
  return file.ends_with("_dri.so");
}

}  // namespace

void keep_gl_libraries_loaded() {
  std::vector<std::string> loaded;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && is_gl_library(info->dlpi_name))
          static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &loaded);
  // With RTLD_NOLOAD a library already loaded is only marked; the reference taken is never
  // given back, as the library is to stay anyway.
  for (const std::string& path : loaded)
    dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace velmora::gpu
