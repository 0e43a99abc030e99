// "syslog.txt" where a POSIX file system puts something other than a regular file in its place,
// and where it is a link. Each save runs in a child process under a time limit, since a wrong
// one would wait for a FIFO's reader for good.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../support/flush_witness.hpp"
#include "../support/fresh_dir.hpp"
#include "../support/in_child.hpp"
#include "../support/non_regular_files.hpp"
#include "../support/os_error_text.hpp"
#include "app/close/syslog_file.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class SysLogFileKind : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = testing::make_fresh_dir("velmora-syslog");
    fs::current_path(dir_);
    etw::log_line(*log, "pass10: etwを正常に終了しました。");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // What the error stream got from one save in a child process, with the system's calls or
  // `calls`; `before` runs in the child first.
  std::string save_in_child(
      const os::FileWriteCalls& calls = os::system_file_write_calls(),
      const std::function<void()>& before = [] {}) {
    return testing_support::in_child_within(20, [&] {
      before();
      ::testing::internal::CaptureStderr();
      write_syslog(log, kSysLogFile, calls);
      return ::testing::internal::GetCapturedStderr();
    });
  }

  etw::SysLog log = etw::make_sys_log();

 private:
  fs::path previous_;
  fs::path dir_;
};

TEST_F(SysLogFileKind, ANonRegularFileIsReportedAndKept) {
  for (const auto& c : testing_support::non_regular_files("syslog.txt")) {
    ASSERT_TRUE(c.make()) << c.label;
    EXPECT_EQ(save_in_child(), "cannot write syslog.txt: " + c.reason + "\n") << c.label;
    EXPECT_EQ(fs::symlink_status(c.kept).type(), c.kind) << c.label;
    for (const auto& e : fs::directory_iterator("."))
      fs::remove_all(e.path());
  }
}

TEST_F(SysLogFileKind, ALinkStaysALinkAndItsTargetTakesTheLog) {
  fs::create_directory("logs");
  std::ofstream("logs/real.txt") << "earlier\n";
  fs::create_symlink("logs/real.txt", "syslog.txt");
  EXPECT_EQ(save_in_child(), "");
  EXPECT_TRUE(fs::is_symlink("syslog.txt"));
  std::ifstream in("logs/real.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "pass10: etwを正常に終了しました。\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("logs"), fs::directory_iterator()), 1)
      << "a temporary file is left";
}

// After a crash the name must hold the earlier log or the whole new one: the new text reaches the
// disk on the temporary file before that file takes the name.
TEST_F(SysLogFileKind, TheNewLogIsFlushedBeforeItTakesTheName) {
  std::ofstream("syslog.txt") << "earlier\n";
  auto& witness = testing_support::flush_witness;
  witness = {.target = "syslog.txt"};
  os::FileWriteCalls calls = os::system_file_write_calls();
  calls.flush = testing_support::witnessed_flush;
  ::testing::internal::CaptureStderr();
  write_syslog(log, kSysLogFile, calls);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const std::string new_text = "pass10: etwを正常に終了しました。\n";
  ASSERT_EQ(witness.seen.size(), 1u) << "flushes";
  EXPECT_TRUE(witness.seen[0].file.starts_with(".syslog.txt.")) << witness.seen[0].file;
  EXPECT_EQ(witness.seen[0].file_text, new_text);
  EXPECT_EQ(witness.seen[0].target_text, "earlier\n") << "the name was taken before the flush";
  EXPECT_EQ(testing_support::text_of("syslog.txt"), new_text);
}

constexpr uid_t kNobody = 65534;

// The folder takes no new file from the saving user, so the log is written in place; the name is
// a regular file when the writer looks at it and a FIFO without a reader when it opens it. The
// save runs as an unprivileged user (root passes the folder's missing write bit) and turns back
// to root only to put the FIFO there.
TEST_F(SysLogFileKind, ANameThatBecomesAFifoAfterTheLookIsNotWaitedOn) {
  std::ofstream("syslog.txt") << "earlier\n";
  fs::permissions("syslog.txt", fs::perms(0666));
  fs::permissions(".", fs::perms(0555));
  os::FileWriteCalls calls = os::system_file_write_calls();
  calls.before_open = [](const std::string& path) {
    const mode_t mask = ::umask(0);
    if (::geteuid() == 0 || ::seteuid(0) != 0 || ::unlink(path.c_str()) != 0 ||
        ::mkfifo(path.c_str(), 0666) != 0 || ::seteuid(kNobody) != 0)
      ::_exit(4);
    ::umask(mask);
  };
  const std::string outcome = save_in_child(calls, [] {
    if (::seteuid(kNobody) != 0) ::_exit(5);
  });
  fs::permissions(".", fs::perms(0700));
  EXPECT_EQ(outcome, "cannot write syslog.txt: Is a FIFO, not a regular file\n");
  EXPECT_EQ(fs::symlink_status("syslog.txt").type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace velmora
