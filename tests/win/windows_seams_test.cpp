// What only the Windows build does: config.toml replaced in one step, result files never
// replacing one another, non-ASCII folders through the wide interfaces, the console's UTF-8 code
// page and thread names the system keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/close/syslog_file.hpp"
#include "app/console.hpp"
#include "controls/result_file.hpp"
#include "etw/syslog.hpp"
#include "etw/thread_name.hpp"
#include "platform/win/wide_text.hpp"
#include "settings/io_toml.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A fresh working directory under the temporary folder, named `name` (UTF-16), removed after.
class WorkDir {
 public:
  explicit WorkDir(const std::wstring& name) : previous_(fs::current_path()) {
    path_ = fs::temp_directory_path() / (name + L"-" + std::to_wstring(GetCurrentProcessId()) +
                                         L"-" + std::to_wstring(GetTickCount64()));
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~WorkDir() {
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path previous_;
  fs::path path_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::wstring> names_in(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

Settings with_msaa(uint32_t msaa) {
  Settings s;
  s.msaa = msaa;
  return s;
}

// ---- config.toml ----

TEST(WindowsConfigSave, SavingTwiceLeavesOnlyTheSecondText) {
  WorkDir dir(L"velmora-config");
  ASSERT_TRUE(write_config(with_msaa(2)).ok());
  ASSERT_TRUE(write_config(with_msaa(8)).ok());
  EXPECT_EQ(read_file("config.toml"), config_text(with_msaa(8)));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::wstring>{L"config.toml"});
}

// The file's identity (its index on the volume) before and after the save.
uint64_t file_index(const wchar_t* path) {
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return known ? (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
}

// The new text goes to a new file that takes the old one's name in one step; the old file is
// never opened for writing, so no failure can leave it cut short.
TEST(WindowsConfigSave, TheNewTextComesAsANewFile) {
  WorkDir dir(L"velmora-config");
  write_file("config.toml", config_text(with_msaa(2)));
  const uint64_t before = file_index(L"config.toml");
  ASSERT_NE(before, 0u);
  const auto saved = write_config(with_msaa(8));
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  EXPECT_NE(file_index(L"config.toml"), before);
  EXPECT_EQ(read_file("config.toml"), config_text(with_msaa(8)));
}

// A failed save leaves the old file as it was and no temporary file behind.
TEST(WindowsConfigSave, AReadOnlyFileStaysAsItWas) {
  WorkDir dir(L"velmora-config");
  const std::string old_text = config_text(with_msaa(2));
  write_file("config.toml", old_text);
  ASSERT_TRUE(SetFileAttributesW(L"config.toml", FILE_ATTRIBUTE_READONLY));
  const auto saved = write_config(with_msaa(8));
  SetFileAttributesW(L"config.toml", FILE_ATTRIBUTE_NORMAL);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text, win::error_text(ERROR_ACCESS_DENIED));
  EXPECT_EQ(read_file("config.toml"), old_text);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::wstring>{L"config.toml"});
}

// A folder in the place of "config.toml" or "syslog.txt" is named as a folder, as on POSIX
// systems, where the system itself only says "Access denied"; the folder stays.
TEST(WindowsConfigSave, AFolderInTheFilesPlaceIsNamedAsOne) {
  WorkDir dir(L"velmora-config");
  ASSERT_TRUE(fs::create_directory("config.toml"));
  ASSERT_TRUE(fs::create_directory("syslog.txt"));

  auto log = etw::make_sys_log();
  EXPECT_EQ(load_settings(log), Settings{});
  EXPECT_EQ(etw::log_snapshot(*log), "Is a directory\n");
  const auto saved = write_config(with_msaa(8));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text, "Is a directory");
  ::testing::internal::CaptureStderr();
  write_syslog(log);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot write syslog.txt: Is a directory\n");

  EXPECT_TRUE(fs::is_directory("config.toml"));
  EXPECT_TRUE(fs::is_directory("syslog.txt"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::wstring>{L"config.toml", L"syslog.txt"}));
}

// ---- result files ----

// A plain file named "logs": the failure says it is no folder, where the system's own text only
// says that the result file's path is not found.
TEST(WindowsResultFile, ALogsThatIsAFileIsNamedAsNoFolder) {
  WorkDir dir(L"velmora-results");
  write_file("logs", "a plain file\n");
  auto result = write_result_file("60.00,", 100);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "Not a directory");
  EXPECT_EQ(result.error().path, fs::current_path() / L"logs" / L"log100.csv");
  EXPECT_FALSE(result.error().incomplete);
  EXPECT_EQ(read_file("logs"), "a plain file\n");
}

TEST(WindowsResultFile, ATakenSecondGoesToTheNextFreeOne) {
  WorkDir dir(L"velmora-results");
  auto first = write_result_file("first", 100);
  auto second = write_result_file("second", 100);
  ASSERT_TRUE(first.ok()) << first.error().text;
  ASSERT_TRUE(second.ok()) << second.error().text;
  EXPECT_EQ(first.value().filename(), "log100.csv");
  EXPECT_EQ(second.value().filename(), "log101.csv");
  EXPECT_EQ(read_file("logs/log100.csv"), "first");
  EXPECT_EQ(read_file("logs/log101.csv"), "second");
  EXPECT_EQ(names_in("logs"), (std::vector<std::wstring>{L"log100.csv", L"log101.csv"}));
}

// ---- folders whose names are not ASCII ----

// "記録" (record): a name no narrow code page of a Western system can spell.
constexpr const wchar_t* kJapaneseFolder = L"velmora-\u8a18\u9332";

TEST(WindowsNonAsciiFolder, ResultFilesConfigAndSysLogAreWrittenThere) {
  WorkDir dir(kJapaneseFolder);
  auto result = write_result_file("60.00,", 100);
  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result.value(), fs::current_path() / L"logs" / L"log100.csv");
  EXPECT_EQ(read_file(dir.path() / L"logs" / L"log100.csv"), "60.00,");

  ASSERT_TRUE(write_config(with_msaa(8)).ok());
  auto read = read_config();
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(read.value().msaa, 8u);

  etw::SysLog log = etw::make_sys_log();
  etw::log_line(*log, "window: 初期化しました(3ms)");
  write_syslog(log);
  EXPECT_EQ(read_file(dir.path() / L"syslog.txt"), "window: 初期化しました(3ms)\n");
}

// ---- console and thread names ----

TEST(WindowsConsole, TheOutputCodePageIsUtf8) {
  // A console of the test's own, as a program started from the desktop gets: its code page is
  // the system's default until the program changes it.
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console can be made here (Wine without a display)";
  ASSERT_NE(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  prepare_console();
  EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
}

struct ThreadNameCase {
  std::string name;
  std::wstring read_back;
};

class WindowsThreadName : public ::testing::TestWithParam<ThreadNameCase> {};

TEST_P(WindowsThreadName, TheSystemKeepsTheName) {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto get_description = reinterpret_cast<GetDescription>(
      etw::find_system_function({L"kernel32.dll", L"kernelbase.dll"}, "GetThreadDescription"));
  if (get_description == nullptr) GTEST_SKIP() << "this system keeps no thread names";
  std::wstring seen;
  std::thread([&] {
    etw::name_this_thread(GetParam().name);
    PWSTR description = nullptr;
    if (SUCCEEDED(get_description(GetCurrentThread(), &description)) && description) {
      seen = description;
      LocalFree(description);
    }
  }).join();
  EXPECT_EQ(seen, GetParam().read_back);
}

// Where kernel32 does not export the function (as on Windows 10 1607 for SetThreadDescription),
// the next module that does is taken.
TEST(WindowsSystemFunction, TheFirstModuleThatExportsItIsTaken) {
  void* const in_kernelbase = reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "SetThreadDescription"));
  if (in_kernelbase == nullptr) GTEST_SKIP() << "this system keeps no thread names";
  EXPECT_EQ(etw::find_system_function({L"velmora-not-loaded.dll", L"ntdll.dll", L"kernelbase.dll"},
                                      "SetThreadDescription"),
            in_kernelbase);
  EXPECT_EQ(
      etw::find_system_function({L"kernel32.dll", L"kernelbase.dll"}, "GetTickCount64"),
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  EXPECT_EQ(etw::find_system_function({L"kernel32.dll", L"kernelbase.dll"}, "velmora_nothing"),
            nullptr);
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsThreadName,
                         ::testing::Values(ThreadNameCase{"query_ft", L"query_ft"},
                                           ThreadNameCase{"CpuPolyLineWorker",
                                                          L"CpuPolyLineWorker"},
                                           ThreadNameCase{"記録", L"\u8a18\u9332"}));

}  // namespace
}  // namespace velmora
