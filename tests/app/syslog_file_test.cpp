#include "app/close/syslog_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup/session_guid.hpp"

namespace velmora {
namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SysLogFile : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("velmora_syslog_" + std::to_string(::getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  etw::SysLog log = etw::make_sys_log();
};

TEST_F(SysLogFile, WritesTheLogByteForByteOverAnOlderFile) {
  const auto path = dir / "syslog.txt";
  std::ofstream(path) << std::string(10'000, 'x');
  etw::log_line(*log, "window: 初期化しました(12ms)");
  etw::log_line(*log, "device: lavapipe\nbackend API: Vulkan");  // an entry with line feeds
  write_syslog(log, path.string());
  EXPECT_EQ(read_all(path),
            "window: 初期化しました(12ms)\ndevice: lavapipe\nbackend API: Vulkan\n");
}

TEST_F(SysLogFile, AFileThatCannotBeCreatedIsReportedAndSkipped) {
  etw::log_line(*log, "pass10: etwを正常に終了しました。");
  testing::internal::CaptureStderr();
  write_syslog(log, (dir / "missing" / "syslog.txt").string());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot create"), std::string::npos);
}

TEST(SessionGuid, IsAFreshVersion4Uuid) {
  const etw::Guid a = new_session_guid(), b = new_session_guid();
  EXPECT_FALSE(a == b);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&a);
  EXPECT_EQ(bytes[6] >> 4, 4);       // version
  EXPECT_EQ(bytes[8] & 0xC0, 0x80);  // RFC 4122 variant
}

}  // namespace
}  // namespace velmora
