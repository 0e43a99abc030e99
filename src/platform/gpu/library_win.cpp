// Shared libraries through LoadLibraryW; the library's default place is beside the program.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "etw/wide_text.hpp"
#include "platform/gpu/library_imports_win.hpp"
#include "platform/gpu/library_os.hpp"
#include "platform/win/wide_text.hpp"

namespace velmora::gpu::os {

namespace {
constexpr const wchar_t* kLibraryName = L"webgpu_wrapper.dll";
}  // namespace

std::string builtin_library_path() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (length == 0) return etw::narrow(kLibraryName);
    if (length < exe.size()) {
      exe.resize(length);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  return etw::narrow(std::filesystem::path(exe).replace_filename(kLibraryName).wstring());
}

std::string library_path_from_environment() {
  const wchar_t* from_env = _wgetenv(L"VELMORA_GPU_LIB");
  return from_env ? etw::narrow(from_env) : "";
}

etw::Result<void*, std::string> open_library(const std::string& path) {
  // The library's own dependencies are looked for in its folder too, which takes a full path.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(win::utf8_path(path), ec);
  if (ec) full = win::utf8_path(path);
  HMODULE library = LoadLibraryExW(
      full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (library) return static_cast<void*>(library);
  const DWORD error = GetLastError();
  std::string text = "cannot load " + path + ": " + win::error_text(error);
  // The system names no module: find the one of the library's own that is missing.
  if (error == ERROR_MOD_NOT_FOUND && std::filesystem::exists(full, ec)) {
    const std::string missing = first_unloadable_import(full);
    if (!missing.empty()) text += ": " + missing_dll_note(missing);
  }
  return etw::err(std::move(text));
}

void* find_function(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace velmora::gpu::os
