/*
 * Checks the Linux process table from sys::platform_process_api, which answers in the form of the
 * Windows process calls. An open by pid gives a handle. The image name comes back as a backslash
 * path with no slashes. The exit code reads kStillActive while the process runs. Failures leave
 * the last errors the tests expect. NamedChild makes children whose names hold newlines and
 * parentheses, and the last test reaps short-lived children while they are queried, so the
 * still-active answer must hold up against awkward names and vanishing processes.
 */
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <fstream>
#include <string>
#include <thread>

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
  // The last part of the image path must be this test binary's name.
  EXPECT_EQ(file_name_of(path), "etw_capture_tests");

  uint32_t code = 0;
  EXPECT_EQ(api().get_exit_code_process(h, &code), 1);
  EXPECT_EQ(code, sys::kStillActive);
  EXPECT_EQ(api().close_handle(h), 1);
}

TEST(LinuxProcessApi, MissingProcessFailsWithInvalidParameter) {
  // Both pid 0 and a pid near 2^31 fail to open, each setting last error 87.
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
  // A 4-byte buffer cannot hold the path, so the query returns 0 and sets last error 24.
  EXPECT_EQ(api().get_process_image_file_name(h, path, sizeof path), 0u);
  EXPECT_EQ(api().get_last_error(), 24u);
  api().close_handle(h);
}

TEST(LinuxProcessApi, EndedProcessIsNoLongerActive) {
  pid_t child = fork();
  // The child waits in pause until it is killed. The parent asks about it before and after the
  // kill and reap.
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

// A child that has taken `name` as its process name (at most 15 bytes) and waits for its end.
class NamedChild {
 public:
  explicit NamedChild(const char* name) {
    int ready[2];
    // If the pipe cannot be made, pid_ stays -1 and started() is false, so the destructor does
    // nothing.
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_NAME, name, 0, 0, 0);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      // Delivers SIGALRM after 60 seconds, which ends the child if no one kills it.
      alarm(60);  // never outlives a stuck test
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    // The read blocks until the child has set its name and written a byte. If the fork failed, the
    // read is skipped, so started() stays false.
    started_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~NamedChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  NamedChild(const NamedChild&) = delete;
  NamedChild& operator=(const NamedChild&) = delete;

  bool started() const { return started_; }
  uint32_t pid() const { return static_cast<uint32_t>(pid_); }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

TEST(LinuxProcessApi, ARunningProcessIsActiveWhateverItsNameHolds) {
  // Names made of newlines, parentheses and state-like letters; each must still read as a running
  // process.
  const char* const names[] = {"new\nline.exe", "\n", "a) R (b\n", ") Z ", "x\n) Z 1 1\n"};
  for (const char* name : names) {
    NamedChild child(name);
    ASSERT_TRUE(child.started()) << name;
    std::string stat_name;
    // Using '\0' as the delimiter reads the whole comm file, trailing newline included, so the
    // name plus "\n" is expected.
    std::getline(std::ifstream("/proc/" + std::to_string(child.pid()) + "/comm"), stat_name, '\0');
    EXPECT_EQ(stat_name, std::string(name) + "\n") << "the child did not take the name";
    sys::ProcessHandle h = api().open_process(sys::kProcessQueryLimitedInformation, 0, child.pid());
    ASSERT_NE(h, nullptr) << name;
    uint32_t code = 0;
    EXPECT_EQ(api().get_exit_code_process(h, &code), 1);
    EXPECT_EQ(code, sys::kStillActive) << "taken for ended: " << name;
    api().close_handle(h);
  }
}

// A process that is reaped while it is asked about answers as ended; the query never throws.
// Its record can go between the look for the process and the read of its state, so many short
// lives are asked about over and over while another thread reaps them.
TEST(LinuxProcessApi, AProcessReapedWhileItIsAskedAboutHasEnded) {
  for (int life = 0; life < 300; ++life) {
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    sys::ProcessHandle h =
        api().open_process(sys::kProcessQueryLimitedInformation, 0, static_cast<uint32_t>(child));
    // The child has already exited. The reaper removes it while the loop asks up to 100000 times,
    // stopping once the answer is no longer kStillActive.
    std::thread reaper([child] { waitpid(child, nullptr, 0); });
    uint32_t code = sys::kStillActive;
    std::string thrown;
    try {
      for (int ask = 0; h != nullptr && ask < 100000 && code == sys::kStillActive; ++ask)
        api().get_exit_code_process(h, &code);
    } catch (const std::exception& e) {
      // Exceptions are caught rather than asserted here, because returning early with the reaper
      // still joinable would destroy a joinable std::thread and call std::terminate.
      thrown = e.what();
    }
    reaper.join();
    ASSERT_EQ(thrown, "") << "the query threw in life " << life;
    if (h == nullptr) continue;  // already gone before it was opened
    EXPECT_NE(code, sys::kStillActive) << "life " << life;
    api().close_handle(h);
  }
}

}  // namespace
}  // namespace etw
