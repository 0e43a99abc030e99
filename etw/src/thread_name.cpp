#include "etw/thread_name.hpp"

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "etw/wide_text.hpp"
#else
#include <pthread.h>
#endif

namespace etw {

#ifdef _WIN32

void* find_system_function(std::initializer_list<const wchar_t*> modules, const char* name) {
  for (const wchar_t* module : modules) {
    HMODULE loaded = GetModuleHandleW(module);
    if (loaded == nullptr) continue;
    if (FARPROC found = GetProcAddress(loaded, name)) return reinterpret_cast<void*>(found);
  }
  return nullptr;
}

void name_this_thread(std::string_view name) {
  // Looked up at run time: older systems have no SetThreadDescription, and the first ones that
  // have it (Windows 10 1607) export it from KernelBase only.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(
      find_system_function({L"kernel32.dll", L"kernelbase.dll"}, "SetThreadDescription"));
  if (set_description == nullptr) return;
  const std::wstring wide = widen(name);
  set_description(GetCurrentThread(), wide.c_str());
}

#else

void name_this_thread(std::string_view name) {
  std::string kept(name.substr(0, 15));
  pthread_setname_np(pthread_self(), kept.c_str());
}

#endif

}  // namespace etw
