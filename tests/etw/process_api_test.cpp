#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "etw/capture.hpp"
#include "etw/sys.hpp"
#include "etw/syslog.hpp"

namespace etw {
namespace {

const sys::ProcessApi& api() {
  return sys::platform_process_api();
}

TEST(LinuxProcessApi, NamesARunningProcessInWindowsPathForm) {
  auto pid = static_cast<uint32_t>(getpid());
  sys::ProcessHandle h = api().open_process(sys::kProcessQueryLimitedInformation, 0, pid);
  ASSERT_NE(h, nullptr);

  char path[260] = {};
  uint32_t n = api().get_process_image_file_name(h, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(path[0], '\\');
  EXPECT_EQ(std::string(path).find('/'), std::string::npos);
  EXPECT_EQ(file_name_of(path), "etw_capture_tests");

  uint32_t code = 0;
  EXPECT_EQ(api().get_exit_code_process(h, &code), 1);
  EXPECT_EQ(code, sys::kStillActive);
  EXPECT_EQ(api().close_handle(h), 1);
}

TEST(LinuxProcessApi, MissingProcessFailsWithInvalidParameter) {
  EXPECT_EQ(api().open_process(sys::kProcessQueryLimitedInformation, 0, 0), nullptr);
  EXPECT_EQ(api().get_last_error(), 87u);
  EXPECT_EQ(api().open_process(sys::kProcessQueryLimitedInformation, 0, 0x7FFFFFF0), nullptr);
  EXPECT_EQ(api().get_last_error(), 87u);
}

TEST(LinuxProcessApi, SmallBufferFailsWithBadLength) {
  sys::ProcessHandle h =
      api().open_process(sys::kProcessQueryLimitedInformation, 0, static_cast<uint32_t>(getpid()));
  ASSERT_NE(h, nullptr);
  char path[4];
  EXPECT_EQ(api().get_process_image_file_name(h, path, sizeof path), 0u);
  EXPECT_EQ(api().get_last_error(), 24u);
  api().close_handle(h);
}

TEST(LinuxProcessApi, EndedProcessIsNoLongerActive) {
  pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  sys::ProcessHandle h =
      api().open_process(sys::kProcessQueryLimitedInformation, 0, static_cast<uint32_t>(child));
  ASSERT_NE(h, nullptr);
  uint32_t code = 0;
  api().get_exit_code_process(h, &code);
  EXPECT_EQ(code, sys::kStillActive);

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  api().get_exit_code_process(h, &code);
  EXPECT_NE(code, sys::kStillActive);
  api().close_handle(h);
}

}  // namespace
}  // namespace etw
