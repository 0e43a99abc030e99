/*
 * Tests the error, provider and log vocabulary. It checks how check_status turns system status
 * numbers into error kinds with display and debug text, and how status 7007 waits, logs and still
 * succeeds. It also checks provider names and GUIDs, taking a file name from a backslash path, and
 * how the log buffer and API results are written. Each test makes its own log with make_sys_log
 * and reads it back through log_snapshot.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "etw/error.hpp"
#include "etw/provider.hpp"
#include "etw/syslog.hpp"

namespace etw {
namespace {

using Kind = EtwError::Kind;

// One table row: the input status, whether it counts as success, and for failures the expected
// kind and both texts.
struct StatusCase {
  uint32_t status;
  bool ok;
  Kind kind;
  const char* display;
  const char* debug;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << "status " << c.status;
}

class CheckStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(CheckStatus, MapsTheStatusAndLogsNothing) {
  const StatusCase& c = GetParam();
  auto log = make_sys_log();
  Status result = check_status(c.status, log);
  EXPECT_EQ(log_snapshot(*log), "");
  ASSERT_EQ(result.ok(), c.ok);
  // A success has no error, so the kind and texts of a success row are never compared.
  if (c.ok) return;
  EXPECT_EQ(result.error().kind, c.kind);
  EXPECT_EQ(display(result.error()), c.display);
  EXPECT_EQ(debug(result.error()), c.debug);
}

// Named statuses give their kind's name in both forms; any other number, such as 4202 or
// 0xFFFFFFFF, becomes ErrorUnknown with the decimal number, e.g. "ERROR: 4294967295" and
// "ErrorUnknown(4294967295)".
INSTANTIATE_TEST_SUITE_P(
    Statuses, CheckStatus,
    ::testing::Values(
        StatusCase{0, true, Kind::ErrorSuccess, "", ""},
        StatusCase{5, false, Kind::ErrorAccessDenied, "ErrorAccessDenied", "ErrorAccessDenied"},
        StatusCase{24, false, Kind::ErrorBadLength, "ErrorBadLength", "ErrorBadLength"},
        StatusCase{87, false, Kind::ErrorInvalidParameter, "ErrorInvalidParameter",
                   "ErrorInvalidParameter"},
        StatusCase{123, false, Kind::ErrorInvalidName, "ErrorInvalidName", "ErrorInvalidName"},
        StatusCase{4201, false, Kind::ErrorWmiInstanceNotFound, "ErrorWmiInstanceNotFound",
                   "ErrorWmiInstanceNotFound"},
        StatusCase{4201 + 1, false, Kind::ErrorUnknown, "ERROR: 4202", "ErrorUnknown(4202)"},
        StatusCase{1223, false, Kind::ErrorUnknown, "ERROR: 1223", "ErrorUnknown(1223)"},
        StatusCase{0xFFFFFFFF, false, Kind::ErrorUnknown, "ERROR: 4294967295",
                   "ErrorUnknown(4294967295)"}));

TEST(CheckStatusClosePending, WaitsHalfASecondLogsOnceAndSucceeds) {
  auto log = make_sys_log();
  ::testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  // Status 7007 pauses at least 500 ms, then writes one error-stream line and one log line and
  // reports success.
  Status result = check_status(7007, log);
  auto waited = std::chrono::steady_clock::now() - start;
  std::string console = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(result.ok());
  EXPECT_GE(waited, std::chrono::milliseconds(500));
  EXPECT_EQ(console, "ERROR_CTX_CLOSE_PENDING....\n");
  EXPECT_EQ(log_snapshot(*log), "このセッションの終了待ちをしています\n");
  EXPECT_EQ(log.use_count(), 1) << "the status check keeps no handle of the log";
}

TEST(ErrorForms, NamedVariantsAndSuccess) {
  EXPECT_EQ(display(EtwError{Kind::ErrorCtxClosePending}), "ErrorCtxClosePending");
  EXPECT_EQ(debug(EtwError{Kind::ErrorSuccess}), "ErrorSuccess");
}

TEST(Providers, NamesAndGuids) {
  struct Row {
    Provider p;
    const char* name;
    const char* debug;
  };
  for (Row r : {Row{Provider::D3D9, "d3d9", "D3D9"}, Row{Provider::DXGKRNL, "dxgkrnl", "DXGKRNL"},
                Row{Provider::DXGI, "dxgi", "DXGI"}, Row{Provider::DwmCore, "dwm_core", "DwmCore"},
                Row{Provider::Default, "default", "Default"}}) {
    EXPECT_EQ(name(r.p), r.name);
    EXPECT_EQ(debug_name(r.p), r.debug);
  }
  EXPECT_EQ(guid(Provider::Default), guid(Provider::DXGKRNL));
  EXPECT_EQ(guid(Provider::DXGKRNL).data1, 0x802EC45Au);
  EXPECT_EQ(guid(Provider::DXGI).data4[7], 0xC9);
  EXPECT_FALSE(guid(Provider::D3D9) == guid(Provider::DwmCore));
  EXPECT_EQ(provider_from_byte(2), Provider::DXGI);
  EXPECT_EQ(provider_from_byte(5), std::nullopt);
}

TEST(FileNameOf, TakesThePartAfterTheLastBackslash) {
  struct Row {
    const char* path;
    const char* name;
  };
  // Only backslashes split: a trailing backslash leaves an empty name, forward slashes stay, and
  // UTF-8 names pass through whole.
  for (Row r : {Row{"\\Device\\HarddiskVolume3\\Games\\x.exe", "x.exe"}, Row{"x.exe", "x.exe"},
                Row{"\\Games\\", ""}, Row{"a/b", "a/b"}, Row{"", ""}, Row{"\\", ""},
                Row{"\\usr\\bin\\ゲーム.exe", "ゲーム.exe"}}) {
    EXPECT_EQ(file_name_of(r.path), r.name) << r.path;
  }
}

TEST(SysLogBuffer, AppendsEveryPieceWithOneLineFeed) {
  std::string bytes = new_log_buffer();
  // Every append adds one line feed even to an empty piece or one already holding a line feed.
  append_log_line(bytes, "");
  append_log_line(bytes, "two\nlines");
  EXPECT_EQ(log_text(bytes), "\ntwo\nlines\n");
}

TEST(LogApiResult, ReportsSuccessAndFailure) {
  auto log = make_sys_log();
  // log_api_result returns the status unchanged, logging a success line for 0 and a failure line
  // with the number otherwise.
  EXPECT_EQ(log_api_result(0, "CloseHandle", log), 0u);
  EXPECT_EQ(log_api_result(5, "QueryProcessName", log), 5u);
  EXPECT_EQ(log_snapshot(*log), "CloseHandle 正常に行えました\nQueryProcessName 失敗しました: 5\n");
}

}  // namespace
}  // namespace etw
