// The program's console lines on Windows, written by console_probe (a program of ours that uses
// the program's console output): a console of its own shows them as the text they are, read back
// from the console's buffer; streams redirected to files get their UTF-8 bytes, and a pipe whose
// reader has gone gets nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/wide_text.hpp"
#include "probe_lines.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kProbeTimeoutMs = 30'000;

fs::path beside_this_program(const wchar_t* name) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).replace_filename(name);
}

fs::path temp_file(const wchar_t* name) {
  return fs::temp_directory_path() /
         (std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs console_probe with the arguments; its exit code, or a failure that says why there is none.
::testing::AssertionResult run_probe(const std::wstring& arguments, DWORD flags, HANDLE out,
                                     HANDLE err, DWORD& exit_code) {
  std::wstring command =
      L"\"" + beside_this_program(L"console_probe.exe").wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (out != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, out != nullptr, flags, nullptr,
                      nullptr, &startup, &process))
    return ::testing::AssertionFailure()
           << "console_probe did not start: " << win::error_text(GetLastError());
  CloseHandle(process.hThread);
  const DWORD waited = WaitForSingleObject(process.hProcess, kProbeTimeoutMs);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  if (waited != WAIT_OBJECT_0)
    return ::testing::AssertionFailure() << "console_probe did not end within 30 s";
  return ::testing::AssertionSuccess();
}

TEST(WindowsConsoleOutput, AConsoleShowsTheLinesAsTheirText) {
  const fs::path shown = temp_file(L"velmora-console-shown");
  DWORD exit_code = 1;
  ASSERT_TRUE(run_probe(L"console \"" + shown.wstring() + L"\"", CREATE_NEW_CONSOLE, nullptr,
                        nullptr, exit_code));
  const std::string text = read_file(shown);
  std::error_code ec;
  fs::remove(shown, ec);
  ASSERT_EQ(exit_code, 0u);
  EXPECT_NE(text.find(probe::kOutLine), std::string::npos) << "the console shows:\n" << text;
  EXPECT_NE(text.find(probe::kErrLine), std::string::npos) << "the console shows:\n" << text;
}

TEST(WindowsConsoleOutput, RedirectedStreamsGetTheUtf8Bytes) {
  const fs::path out_path = temp_file(L"velmora-console-out");
  const fs::path err_path = temp_file(L"velmora-console-err");
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  auto create = [&](const fs::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = create(out_path);
  HANDLE err = create(err_path);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ASSERT_NE(err, INVALID_HANDLE_VALUE);
  DWORD exit_code = 1;
  const auto ran = run_probe(L"lines", CREATE_NO_WINDOW, out, err, exit_code);
  CloseHandle(out);
  CloseHandle(err);
  const std::string out_bytes = read_file(out_path);
  const std::string err_bytes = read_file(err_path);
  std::error_code ec;
  fs::remove(out_path, ec);
  fs::remove(err_path, ec);
  ASSERT_TRUE(ran);
  ASSERT_EQ(exit_code, 0u);
  // The C runtime's text mode ends a line with CR LF, as a Windows text file does.
  EXPECT_EQ(out_bytes, std::string(probe::kOutLine) + "\r\n");
  EXPECT_EQ(err_bytes, std::string(probe::kErrLine) + "\r\n");
}

// Standard output and error into a pipe whose reader has gone: the lines are dropped, and the
// program neither waits nor ends on them.
TEST(WindowsConsoleOutput, APipeWhoseReaderHasGoneTakesNothingAndEndsNothing) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, &inherited, 0)) << win::error_text(GetLastError());
  CloseHandle(reader);
  DWORD exit_code = 1;
  const auto ran = run_probe(L"lines", CREATE_NO_WINDOW, writer, writer, exit_code);
  CloseHandle(writer);
  ASSERT_TRUE(ran);
  EXPECT_EQ(exit_code, 0u);
}

}  // namespace
}  // namespace velmora
