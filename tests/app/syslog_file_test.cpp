#include "app/close/syslog_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "../support/os_error_text.hpp"
#include "app/startup/session_guid.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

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
  const std::string path = (dir / "missing" / "syslog.txt").string();
  testing::internal::CaptureStderr();
  write_syslog(log, path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot write " + path + ": " +
                testing_support::os_error_text(ENOENT, 3 /* path not found */) + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A write that the file system refuses part-way: a stand-in for the system's write takes the
// bytes there is room for and then fails as on a full disk.
size_t g_room = 0;
long write_into_small_disk(os::NativeFile file, std::string_view bytes) {
  if (g_room == 0) {
#ifdef _WIN32
    SetLastError(ERROR_DISK_FULL);
#else
    errno = ENOSPC;
#endif
    return -1;
  }
  const long n = os::system_file_write_calls().write_some(file, bytes.substr(0, g_room));
  if (n > 0) g_room -= static_cast<size_t>(n);
  return n;
}

// The earlier file stays whole where the new one cannot be written or must not replace it;
// the error stream names the file and the system's reason, and no temporary file is left.
TEST_F(SysLogFile, AnEarlierFileStaysWholeWhenTheNewOneCannotBeSaved) {
  const struct {
    const char* label;
    bool read_only;
    size_t room;  // bytes the disk takes
    std::string reason;
  } cases[] = {
      {"a full disk", false, 4'096, testing_support::os_error_text(ENOSPC, 112 /* disk full */)},
      {"a read-only file", true, 1 << 20,
       testing_support::os_error_text(EACCES, 5 /* access denied */)},
  };
  for (const auto& c : cases) {
    const auto path = dir / "syslog.txt";
    std::string earlier;
    for (int i = 0; earlier.size() < 5'000; ++i)
      earlier += "line " + std::to_string(i) + "\n";
    std::ofstream(path, std::ios::binary) << earlier;
    if (c.read_only) std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    for (int i = 0; i < 200; ++i)
      etw::log_line(*log, "pass10: etwを正常に終了しました。");

    g_room = c.room;
    testing::internal::CaptureStderr();
    write_syslog(log, path.string(), {.write_some = write_into_small_disk});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write " + path.string() + ": " + c.reason + "\n")
        << c.label;
    EXPECT_EQ(read_all(path), earlier) << c.label;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1)
        << c.label << ": a temporary file is left";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    std::filesystem::remove(path);
  }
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
