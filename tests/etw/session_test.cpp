/*
 * Checks TraceSession against the trace system under an isolated root and, with ScriptedTrace,
 * against scripted statuses. A start logs pass1, then stops any session of the same name, logs
 * pass2, starts the session (pass3) and enables the chosen provider (pass4). Each failure ends the
 * sequence at its step. The tests pin down the log lines, the console messages of each stop
 * outcome, the properties block byte by byte, and how enable_provider, disable_provider and
 * control_stop reach the table. A session left by a killed process shows that the next start stops
 * the stale session first.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "etw/session.hpp"
#include "trace_test_support.hpp"

namespace etw {
namespace {

using testing::capture_console;
using testing::IsolatedTraceRoot;
using testing::ScriptedTrace;

constexpr Guid kSessionGuid{
    0x12345678, 0x9ABC, 0x4DEF, {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};

// Each line ends at a '\n'. Text after the last newline is dropped, so a partial line never
// appears.
std::vector<std::string> lines(const SysLog& log) {
  std::vector<std::string> out;
  std::string text = log_snapshot(*log);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

bool session_exists(const IsolatedTraceRoot& root, const std::string& name) {
  // The trace system keeps a session as a file in a folder of its name under the root.
  return std::filesystem::exists(root.trace_root() + "/sessions/" + name + "/session");
}

class SessionOnTraceSystem : public ::testing::Test {
 protected:
  IsolatedTraceRoot root;
  SysLog log = make_sys_log();
};

TEST_F(SessionOnTraceSystem, StartOnACleanSystemLogsEveryStepAndFillsTheProperties) {
  TraceSession session("CurrentSession", log);
  Status started = Status{};
  auto console = capture_console([&] { started = session.start(kSessionGuid, Provider::Default); });

  ASSERT_TRUE(started.ok()) << display(started.error());
  EXPECT_EQ(lines(log), (std::vector<std::string>{
                            "pass1: sessionを初期化しました",
                            "正常:他のsessionは存在しません",
                            "pass2",
                            "pass3: sessionを開始しました",
                            "pass4: provider(default)を有効にしました",
                        }));
  EXPECT_EQ(console.out, "\"CurrentSession\"\n");
  EXPECT_EQ(console.err, "non existent session, but ok\n");
  EXPECT_TRUE(session.handle().has_value());
  EXPECT_TRUE(session_exists(root, "CurrentSession"));

  // The block as the offset table has it; every byte not named there is zero.
  unsigned char expected[136] = {};
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(expected + at, &v, 4); };
  put32(0, 136);
  std::memcpy(expected + 24, &kSessionGuid, 16);
  put32(40, 1);
  put32(44, 0x20000);
  put32(64, 0x100);
  put32(116, 120);
  std::memcpy(expected + 120, "CurrentSession", 15);
  EXPECT_EQ(std::memcmp(&session.properties(), expected, sizeof expected), 0);
  session.stop();
}

TEST_F(SessionOnTraceSystem, SessionLeftByAKilledProcessIsStoppedByTheNextStart) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child starts a session and raises SIGKILL, so no destructor runs and the session stays
  // behind. SIGTERM instead signals that the start failed.
  if (child == 0) {
    TraceSession left("CurrentSession", make_sys_log());
    bool ok = left.start(kSessionGuid, Provider::DXGKRNL).ok();
    ::raise(ok ? SIGKILL : SIGTERM);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL) << "child could not start";
  ASSERT_TRUE(session_exists(root, "CurrentSession"));

  TraceSession session("CurrentSession", log);
  Status started = Status{};
  auto console = capture_console([&] { started = session.start(kSessionGuid, Provider::DXGKRNL); });

  ASSERT_TRUE(started.ok());
  // Here the stop by name found the stale session and ended it, in place of the no-other-session
  // line.
  EXPECT_EQ(lines(log), (std::vector<std::string>{
                            "pass1: sessionを初期化しました",
                            "他のsessionを正常に終了しました()",
                            "pass2",
                            "pass3: sessionを開始しました",
                            "pass4: provider(dxgkrnl)を有効にしました",
                        }));
  EXPECT_EQ(console.err, "an existent session has successfuly closed. ()\n");
  session.stop();
}

TEST_F(SessionOnTraceSystem, WithoutTheRightToControlSessionsStartFailsWithAccessDenied) {
  // The trace system's folder belongs to another user.
  ASSERT_EQ(::mkdir(root.trace_root().c_str(), 0700), 0);
  ASSERT_EQ(::chown(root.trace_root().c_str(), 12345, 12345), 0);

  TraceSession session("CurrentSession", log);
  Status started = Status{};
  auto console = capture_console([&] { started = session.start(kSessionGuid, Provider::DXGKRNL); });

  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().kind, EtwError::Kind::ErrorAccessDenied);
  EXPECT_EQ(lines(log), (std::vector<std::string>{"pass1: sessionを初期化しました", "pass2"}));
  EXPECT_EQ(console.err, "panic in ControlTraceA#1\n");
  EXPECT_EQ(console.out, "\"CurrentSession\"\n");
  EXPECT_FALSE(session.handle().has_value());
}

TEST_F(SessionOnTraceSystem, StopOfASessionAlreadyStoppedElsewhereReportsTheMissingSession) {
  TraceSession session("CurrentSession", log);
  capture_console([&] { ASSERT_TRUE(session.start(kSessionGuid, Provider::DXGKRNL).ok()); });
  // A separate block stops the session by name from outside, with the size and name offset that
  // start uses and control code 1.
  TraceProperties other{};
  other.buffer_size = sizeof other;
  other.logger_name_offset = 120;
  ASSERT_EQ(sys::trace_api().control_trace(0, "CurrentSession", &other, 1), 0u);
  ASSERT_FALSE(session_exists(root, "CurrentSession"));

  auto console = capture_console([&] { session.stop(); });
  EXPECT_EQ(console.err, "non existent session, something went wrong!\n");
  EXPECT_EQ(lines(log).back(), "異常:本sessionが存在しません");
}

TEST_F(SessionOnTraceSystem, StopEndsTheOwnSession) {
  TraceSession session("CurrentSession", log);
  capture_console([&] { ASSERT_TRUE(session.start(kSessionGuid, Provider::DXGKRNL).ok()); });
  auto console = capture_console([&] { session.stop(); });
  EXPECT_EQ(console.err, "an existent session has successfuly closed. ()\n");
  EXPECT_EQ(lines(log).back(), "他のsessionを正常に終了しました()");
  EXPECT_FALSE(session_exists(root, "CurrentSession"));
}

TEST(SessionScripted, OtherStopErrorsPanicWithTheirTextAndAreCaught) {
  ScriptedTrace trace;
  // The stop-by-name error is reported as a panic while start goes on and succeeds. The
  // stop-by-handle error comes back as control_stop's error text, and stop prints it again.
  // Neither path adds log lines.
  trace.stop_by_name_status = 87;
  trace.stop_by_handle_status = 5;
  SysLog log = make_sys_log();
  TraceSession session("CurrentSession", log);
  Status started = Status{};
  auto console = capture_console([&] { started = session.start(kSessionGuid, Provider::DXGI); });
  ASSERT_TRUE(started.ok());
  EXPECT_EQ(console.err, "panic in ControlTraceA#1\n");

  size_t lines_before = lines(log).size();
  console = capture_console([&] {
    StopResult stopped = session.control_stop();
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().text, "panic in ControlTraceA#2");
    session.stop();
  });
  EXPECT_EQ(console.err, "panic in ControlTraceA#2\npanic in ControlTraceA#2\n");
  EXPECT_EQ(lines(log).size(), lines_before);
}

TEST(SessionScripted, ClosePendingWaitsHalfASecondAndCountsAsSuccess) {
  ScriptedTrace trace;
  // With start status 7007, start waits at least 500 ms and succeeds. Three lines precede the
  // waiting line, which comes just before pass3.
  trace.start_status = 7007;
  SysLog log = make_sys_log();
  TraceSession session("CurrentSession", log);
  Status started = Status{};
  auto begin = std::chrono::steady_clock::now();
  capture_console([&] { started = session.start(kSessionGuid, Provider::DXGKRNL); });
  auto waited = std::chrono::steady_clock::now() - begin;

  ASSERT_TRUE(started.ok());
  EXPECT_GE(waited, std::chrono::milliseconds(500));
  EXPECT_EQ(lines(log)[3], "このセッションの終了待ちをしています");
  EXPECT_EQ(lines(log)[4], "pass3: sessionを開始しました");
}

TEST(SessionScripted, FailedStartKeepsNoHandleAndStopsAtThatStep) {
  ScriptedTrace trace;
  // A start status of 183 fails the start with that number, keeps no handle and ends the log at
  // pass2.
  trace.start_status = 183;
  SysLog log = make_sys_log();
  TraceSession session("CurrentSession", log);
  Status started = Status{};
  capture_console([&] { started = session.start(kSessionGuid, Provider::DXGKRNL); });
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(display(started.error()), "ERROR: 183");
  EXPECT_FALSE(session.handle().has_value());
  EXPECT_EQ(lines(log).back(), "pass2");
}

TEST(SessionScripted, FailedEnableEndsStartWithoutThePass4Line) {
  ScriptedTrace trace;
  // A failed enable maps 87 to ErrorInvalidParameter and ends the log at pass3.
  trace.enable_status = 87;
  SysLog log = make_sys_log();
  TraceSession session("CurrentSession", log);
  Status started = Status{};
  capture_console([&] { started = session.start(kSessionGuid, Provider::DXGKRNL); });
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().kind, EtwError::Kind::ErrorInvalidParameter);
  EXPECT_EQ(lines(log).back(), "pass3: sessionを開始しました");
}

struct EnableCase {
  Provider provider;
  Guid expected;
};

// Names the parameter by its provider in gtest output.
void PrintTo(const EnableCase& c, std::ostream* os) {
  *os << debug_name(c.provider);
}

class SessionEnable : public ::testing::TestWithParam<EnableCase> {};

TEST_P(SessionEnable, EnablesAtInformationLevelAndDisablesAtLevelZero) {
  ScriptedTrace trace;
  SysLog log = make_sys_log();
  TraceSession session("CurrentSession", log);
  capture_console([&] { ASSERT_TRUE(session.start(kSessionGuid, Provider::DXGI).ok()); });
  const std::string log_before = log_snapshot(*log);

  ASSERT_TRUE(session.enable_provider(guid(GetParam().provider)).ok());
  ASSERT_TRUE(session.disable_provider(guid(GetParam().provider)).ok());

  // enables[0] is start's own DXGI enable. The test's enable follows with code 1 at level 4, then
  // the disable with code 0 at level 0, both on the session handle.
  ASSERT_EQ(trace.enables.size(), 3u);
  const auto& enable = trace.enables[1];
  EXPECT_EQ(enable.handle, trace.session_handle);
  EXPECT_EQ(enable.provider, GetParam().expected);
  EXPECT_EQ(enable.control_code, 1u);
  EXPECT_EQ(enable.level, 4);
  const auto& disable = trace.enables[2];
  EXPECT_EQ(disable.provider, GetParam().expected);
  EXPECT_EQ(disable.control_code, 0u);
  EXPECT_EQ(disable.level, 0);
  EXPECT_EQ(log_snapshot(*log), log_before);  // no log line of their own
}

// Provider::Default enables the same GUID as DXGKRNL.
INSTANTIATE_TEST_SUITE_P(Providers, SessionEnable,
                         ::testing::Values(EnableCase{Provider::Default, guids::kDxgKrnl},
                                           EnableCase{Provider::DXGKRNL, guids::kDxgKrnl},
                                           EnableCase{Provider::D3D9, guids::kD3D9},
                                           EnableCase{Provider::DXGI, guids::kDxgi},
                                           EnableCase{Provider::DwmCore, guids::kDwmCore}));

TEST(SessionScripted, TheQuotedNameEscapesBytesOutsidePrintableAscii) {
  ScriptedTrace trace;
  // The quote and backslash get a backslash, the tab becomes \t, and the bytes 0x01 and 0xE3
  // become \x with two lowercase hex digits.
  TraceSession session("Cur\"r\\e\tnt\x01\xE3", make_sys_log());
  auto console = capture_console([&] { (void)session.start(kSessionGuid, Provider::DXGKRNL); });
  EXPECT_EQ(console.out, "\"Cur\\\"r\\\\e\\tnt\\x01\\xe3\"\n");
}

TEST(SessionScripted, WithoutAStartNothingIsEnabledOrStopped) {
  ScriptedTrace trace;
  TraceSession session("CurrentSession", make_sys_log());
  // Without a start, enable fails with error 6 and control_stop fails too, and neither reaches the
  // trace table.
  Status enabled = session.enable_provider(guids::kDxgKrnl);
  ASSERT_FALSE(enabled.ok());
  EXPECT_EQ(display(enabled.error()), "ERROR: 6");
  EXPECT_FALSE(session.control_stop().ok());
  EXPECT_TRUE(trace.calls.empty());
}

}  // namespace
}  // namespace etw
