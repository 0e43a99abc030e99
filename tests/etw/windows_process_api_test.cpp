// The system's process calls as the capture makes them, on real processes started from copies of
// idle_process under file names of our choosing: names outside the ANSI code page come back
// whole, in UTF-8; a buffer too small for the UTF-8 form is refused without being overrun; a
// running process answers 259 and an ended one its own exit code; and the callback names such a
// process by that name.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <shared_mutex>
#include <string>

#include "etw/capture.hpp"
#include "etw/provider.hpp"
#include "etw/sys.hpp"
#include "etw/syslog.hpp"

namespace etw {
namespace {

namespace fs = std::filesystem;

const sys::ProcessApi& api() {
  return sys::platform_process_api();
}

fs::path own_folder() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return fs::path(path).parent_path();
}

// A copy of idle_process (built beside this test) named `name`, running in a folder of its own
// until stop() or the end of the test; the folder is removed after. Started once it has said its
// process id: a process ended before it is up may leave behind the console host the system made
// for it, which holds the test's output open.
class NamedProcess {
 public:
  explicit NamedProcess(const std::wstring& name) {
    static int count = 0;
    folder_ =
        fs::temp_directory_path() / (L"velmora-named-" + std::to_wstring(GetCurrentProcessId()) +
                                     L"-" + std::to_wstring(++count));
    fs::create_directories(folder_);
    const fs::path program = folder_ / name;
    fs::copy_file(own_folder() / L"idle_process.exe", program);
    SECURITY_ATTRIBUTES inherited{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                  .lpSecurityDescriptor = nullptr,
                                  .bInheritHandle = TRUE};
    HANDLE said = nullptr;
    HANDLE says = nullptr;
    if (!CreatePipe(&said, &says, &inherited, 0)) return;
    SetHandleInformation(said, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = says;
    startup.hStdError = says;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       folder_.c_str(), &startup, &info)) {
      process_ = info.hProcess;
      CloseHandle(info.hThread);
      CloseHandle(says);
      // Ends with the process's line, or with the pipe once the process has gone.
      if (first_line(said) == std::to_string(info.dwProcessId)) pid_ = info.dwProcessId;
    } else {
      CloseHandle(says);
    }
    CloseHandle(said);
  }
  ~NamedProcess() {
    if (process_) {
      if (!stop()) TerminateProcess(process_, 1);
      WaitForSingleObject(process_, kEndLimitMs);
      CloseHandle(process_);
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;

  // Its process id once it runs, else 0.
  uint32_t pid() const { return pid_; }
  // Asks it to end (it ends with exit code 3) and waits until it has.
  bool stop() {
    std::ofstream(folder_ / L"stop").put('\n');
    return process_ && WaitForSingleObject(process_, kEndLimitMs) == WAIT_OBJECT_0;
  }

 private:
  // Generous: on a loaded machine a process under Wine takes seconds to start or end.
  static constexpr DWORD kEndLimitMs = 60'000;

  static std::string first_line(HANDLE pipe) {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(pipe, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
      if (c != '\r') line += c;
    }
    return line;
  }

  fs::path folder_;
  HANDLE process_ = nullptr;
  uint32_t pid_ = 0;
};

// Opened as the capture opens processes, closed at the end of the scope.
struct Opened {
  explicit Opened(uint32_t pid)
      : handle(api().open_process(sys::kProcessQueryLimitedInformation, 0, pid)) {}
  ~Opened() {
    if (handle) api().close_handle(handle);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  sys::ProcessHandle handle;
};

struct NameCase {
  const wchar_t* file;
  const char* utf8;
};

const NameCase kNames[] = {
    {L"plain_game.exe", "plain_game.exe"},
    {L"\u30B2\u30FC\u30E0 Caf\u00E9.exe", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 Caf\xC3\xA9.exe"},
    // Outside the Basic Multilingual Plane: two UTF-16 units, four UTF-8 bytes.
    {L"\U0001F3AE pad.exe", "\xF0\x9F\x8E\xAE pad.exe"},
};

TEST(WindowsProcessApi, NamesRunningProcessesInUtf8) {
  for (const NameCase& c : kNames) {
    NamedProcess process(c.file);
    ASSERT_NE(process.pid(), 0u) << c.utf8 << ": not started";
    Opened opened(process.pid());
    ASSERT_NE(opened.handle, nullptr) << c.utf8;
    std::array<char, 3 * 260> path{};
    const uint32_t length = api().get_process_image_file_name(opened.handle, path.data(),
                                                              static_cast<uint32_t>(path.size()));
    ASSERT_GT(length, 0u) << c.utf8 << ": error " << api().get_last_error();
    const std::string text(path.data());
    EXPECT_EQ(text.size(), length) << text;
    EXPECT_EQ(text.front(), '\\') << text;
    EXPECT_EQ(file_name_of(text), c.utf8) << text;
  }
}

// The path's UTF-16 units fit, but not its UTF-8 bytes: refused, and nothing written past the
// buffer's end.
TEST(WindowsProcessApi, RefusesABufferTooSmallForTheUtf8Path) {
  NamedProcess process(kNames[1].file);
  Opened opened(process.pid());
  ASSERT_NE(opened.handle, nullptr);
  std::array<char, 3 * 260> path{};
  const uint32_t bytes = api().get_process_image_file_name(opened.handle, path.data(),
                                                           static_cast<uint32_t>(path.size()));
  ASSERT_GT(bytes, 0u);
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(bytes), nullptr, 0);
  ASSERT_LT(units, static_cast<int>(bytes));

  std::array<char, 3 * 260> small;
  small.fill('#');
  const auto size = static_cast<uint32_t>(units + 1);
  EXPECT_EQ(api().get_process_image_file_name(opened.handle, small.data(), size), 0u);
  EXPECT_EQ(api().get_last_error(), static_cast<uint32_t>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(std::all_of(small.begin() + size, small.end(), [](char c) { return c == '#'; }));
}

TEST(WindowsProcessApi, RunningAnswers259AndEndedItsExitCode) {
  NamedProcess process(L"plain_game.exe");
  Opened opened(process.pid());
  ASSERT_NE(opened.handle, nullptr);
  uint32_t code = 0;
  EXPECT_NE(api().get_exit_code_process(opened.handle, &code), 0);
  EXPECT_EQ(code, sys::kStillActive);
  ASSERT_TRUE(process.stop());
  EXPECT_NE(api().get_exit_code_process(opened.handle, &code), 0);
  EXPECT_EQ(code, 3u);
}

TEST(WindowsProcessApi, TheCallbackNamesAProcessByItsUtf8Name) {
  NamedProcess process(kNames[1].file);
  SysLog log = make_sys_log();
  SharedStateHandle state = make_shared_state(log, 0);
  EventRecord event = make_event_record(process.pid(), 0, guids::kDxgKrnl, 166,
                                        const_cast<SharedState*>(state.get()));
  on_event_record(&event);
  std::shared_lock lock(state->process_names->mutex);
  auto named = state->process_names->value.find(process.pid());
  ASSERT_NE(named, state->process_names->value.end()) << "not named; log: " << log_snapshot(*log);
  EXPECT_EQ(named->second.name, kNames[1].utf8);
}

}  // namespace
}  // namespace etw
