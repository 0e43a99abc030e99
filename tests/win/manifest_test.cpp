// The programs' application manifest, read from their resources as the system's loader reads
// it, and the window shell's DPI awareness at run time, which must be the manifest's.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/window/window.hpp"

namespace {

// The folder of this test program, where the build puts the programs too.
std::wstring bin_dir() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path, n);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// The text of resource 1 of type RT_MANIFEST in `program`; empty when it has none.
std::string manifest_of(const std::wstring& program) {
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = LoadResource(module, found)) {
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
  }
  FreeLibrary(module);
  return text;
}

TEST(Manifest, TheProgramsCarryIt) {
  for (const wchar_t* program : {L"velmora.exe", L"velmora_scripted.exe"}) {
    SCOPED_TRACE(testing::Message() << program);
    const std::string manifest = manifest_of(bin_dir() + program);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    for (
        const char* part : {
            R"(<requestedExecutionLevel level="highestAvailable" uiAccess="false"/>)",
            R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
            R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
            R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
            R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",  // 7
            R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",  // 8
            R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",  // 8.1
            R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // 10 and 11
        }) {
      EXPECT_NE(manifest.find(part), std::string::npos) << part << "\nin\n" << manifest;
    }
  }
}

// The manifest's first choice of DPI awareness, lower-cased ("permonitorv2").
std::string manifest_dpi_awareness() {
  const std::string manifest = manifest_of(bin_dir() + L"velmora.exe");
  const std::string open = "<dpiAwareness", close = "</dpiAwareness>";
  const size_t tag = manifest.find(open);
  if (tag == std::string::npos) return {};
  const size_t from = manifest.find('>', tag) + 1;
  std::string first = manifest.substr(from, manifest.find(close, from) - from);
  first = first.substr(0, first.find(','));
  for (char& c : first)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return first;
}

// This test program has no manifest: what its window shell asks for at run time is the
// manifest's choice, and the process is per-monitor aware then (in the second version where the
// system has that; Wine 8 has only the first, and makes every process per-monitor aware).
TEST(Manifest, TheWindowShellAsksForTheSameDpiAwareness) {
  auto window = velmora::platform::Window::create();
  ASSERT_TRUE(window.ok()) << window.error();
  const char* asked = SDL_GetHint(SDL_HINT_WINDOWS_DPI_AWARENESS);
  ASSERT_NE(asked, nullptr) << "the window shell asks for no DPI awareness";
  EXPECT_EQ(asked, manifest_dpi_awareness());

  using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using Awareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using IsValid = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using Equal = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto function = [user32](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(user32, name));
  };
  const auto get_context = reinterpret_cast<GetContext>(function("GetThreadDpiAwarenessContext"));
  const auto awareness =
      reinterpret_cast<Awareness>(function("GetAwarenessFromDpiAwarenessContext"));
  const auto is_valid = reinterpret_cast<IsValid>(function("IsValidDpiAwarenessContext"));
  const auto equal = reinterpret_cast<Equal>(function("AreDpiAwarenessContextsEqual"));
  ASSERT_TRUE(get_context && awareness && is_valid && equal) << "a system without DPI contexts";
  EXPECT_EQ(awareness(get_context()), DPI_AWARENESS_PER_MONITOR_AWARE);
  if (is_valid(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    EXPECT_TRUE(equal(get_context(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
  } else {
    std::printf("this system has no per-monitor v2: per-monitor checked\n");
  }
}

}  // namespace
