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

  // What the error stream got from one save in a child process.
  std::string save_in_child() {
    return testing_support::in_child_within(20, [&] {
      ::testing::internal::CaptureStderr();
      write_syslog(log);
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

}  // namespace
}  // namespace velmora
