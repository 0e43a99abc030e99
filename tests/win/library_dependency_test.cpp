// A library that cannot be loaded because a DLL it needs is missing: the error names that DLL,
// and for the Visual C++ run time the package that provides it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "etw/wide_text.hpp"
#include "platform/gpu/library_imports_win.hpp"
#include "platform/gpu/library_os.hpp"
#include "platform/win/wide_text.hpp"

namespace velmora::gpu::os {
namespace {

namespace fs = std::filesystem;

// The package name that the missing-DLL note must contain for the Visual C++ run-time DLLs. Both
// the parameterised cases and the without-runtime test look for it.
constexpr const char* kRedistributable = "the Microsoft Visual C++ Redistributable (x64)";

// GetModuleFileNameW returns the number of characters it wrote, so the resize trims the MAX_PATH
// buffer before the file name is swapped.
fs::path beside_this_program(const wchar_t* name) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).replace_filename(name);
}

TEST(LibraryImports, TheGpuLibraryNeedsTheVisualCppRunTime) {
  const std::vector<std::string> imports =
      imported_libraries(beside_this_program(L"webgpu_wrapper.dll"));
  // The match ignores case because the wanted names are written in lower case, while an import can
  // appear as, for example, "VCRUNTIME140.dll".
  auto has = [&](const char* dll) {
    for (const std::string& name : imports)
      if (_stricmp(name.c_str(), dll) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("kernel32.dll"));
  EXPECT_TRUE(has("vcruntime140.dll"));
  EXPECT_TRUE(has("msvcp140.dll"));
}

TEST(LibraryImports, AFileThatIsNoLibraryImportsNothing) {
  const fs::path text = fs::temp_directory_path() / "velmora-not-a-library.dll";
  FILE* file = _wfopen(text.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  // The file has the "MZ" start but no headers after it. Both this file and a path that does not
  // exist must give an empty list, not a failure.
  std::fputs("MZ but nothing after it", file);
  std::fclose(file);
  EXPECT_TRUE(imported_libraries(text).empty());
  EXPECT_TRUE(imported_libraries(text.wstring() + L".missing").empty());
  fs::remove(text);
}

TEST(LibraryLoad, AMissingDependencyIsNamed) {
  const std::string path = etw::narrow(beside_this_program(L"velmora_needs_absent.dll").wstring());
  auto opened = open_library(path);
  ASSERT_FALSE(opened.ok());
  // The expected error has three parts joined by ": ": the path, the system's text for
  // ERROR_MOD_NOT_FOUND, and the note naming the missing import.
  EXPECT_EQ(opened.error(), "cannot load " + path + ": " + win::error_text(ERROR_MOD_NOT_FOUND) +
                                ": it needs velmora_absent.dll, which cannot be loaded");
}

struct NoteCase {
  const char* dll;
  bool names_the_redistributable;
};

// Lets gtest show the DLL name when a parameter fails.
void PrintTo(const NoteCase& c, std::ostream* os) {
  *os << c.dll;
}

class MissingDllNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(MissingDllNote, NamesThePackageForTheVisualCppRunTime) {
  const std::string note = missing_dll_note(GetParam().dll);
  // Comparing the position to 0 requires the note to begin with this sentence, not just contain
  // it.
  EXPECT_EQ(note.find(std::string("it needs ") + GetParam().dll + ", which cannot be loaded"), 0u);
  EXPECT_EQ(note.find(kRedistributable) != std::string::npos, GetParam().names_the_redistributable)
      << note;
}

// The names mix upper and lower case, so the run-time check must ignore case. dbghelp.dll and
// velmora_absent.dll must not name the package.
INSTANTIATE_TEST_SUITE_P(
    Dlls, MissingDllNote,
    ::testing::Values(NoteCase{"VCRUNTIME140.dll", true}, NoteCase{"vcruntime140_1.dll", true},
                      NoteCase{"MSVCP140.dll", true}, NoteCase{"msvcp140_atomic_wait.dll", true},
                      NoteCase{"dbghelp.dll", false}, NoteCase{"velmora_absent.dll", false}));

// Run by the ctest gpu_library_without_runtime, under Wine with its Visual C++ run time off.
TEST(WithoutTheRuntime, TheGpuLibrarysErrorNamesItAndThePackage) {
  if (std::getenv("VELMORA_RUNTIME_DISABLED") == nullptr)
    GTEST_SKIP() << "runs as gpu_library_without_runtime, with the run time switched off";
  // If the run time still loads, the open below would succeed and the note would go unchecked.
  ASSERT_EQ(LoadLibraryW(L"vcruntime140.dll"), nullptr) << "the run time is still there";
  const std::string path = etw::narrow(beside_this_program(L"webgpu_wrapper.dll").wstring());
  auto opened = open_library(path);
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().find("it needs VCRUNTIME140.dll, which cannot be loaded; " +
                                std::string(kRedistributable) + " provides it"),
            std::string::npos)
      << opened.error();
}

}  // namespace
}  // namespace velmora::gpu::os
