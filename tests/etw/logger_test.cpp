/*
 * Checks TraceLogger, which opens a consumer on a named trace session and runs its processing in a
 * TraceThread returned by open. LoggerOnTraceSystem works against the trace system under an
 * isolated root, with a live DXGKRNL session started in SetUp and stopped in TearDown. These tests
 * show the log lines open writes, the logfile it fills and both ways the thread ends: by the
 * logger's close or by the session's stop. LoggerScripted swaps in ScriptedTrace to force denied
 * opens, failing processing and a pending close, and checks that calls needing a handle throw
 * without one.
 */
#include <dirent.h>

#include <chrono>
#include <fstream>
#include <shared_mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "etw/capture.hpp"
#include "etw/logger.hpp"
#include "etw/session.hpp"
#include "etw/trace_emit.hpp"
#include "trace_test_support.hpp"

namespace etw {
namespace {

using testing::capture_console;
using testing::IsolatedTraceRoot;
using testing::ScriptedTrace;

constexpr Guid kLoggerSessionGuid{0x0BADF00D, 0x1, 0x4002, {0x80, 0, 0, 0, 0, 0, 0, 1}};

// Returns only what was logged after the first `from` bytes, so a test can see just the lines
// written after it measured the log.
std::string log_tail(const SysLog& log, size_t from) {
  return log_snapshot(*log).substr(from);
}

// Whether a thread of this process carries the name.
bool thread_named(const std::string& name) {
  // Each thread's name is read from its comm file. If the task folder cannot be opened the loop
  // never runs and the answer is false; the "." and ".." entries have no comm file, so their reads
  // fail.
  DIR* tasks = ::opendir("/proc/self/task");
  bool found = false;
  while (dirent* task = tasks ? ::readdir(tasks) : nullptr) {
    std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) found = true;
  }
  if (tasks) ::closedir(tasks);
  return found;
}

class LoggerOnTraceSystem : public ::testing::Test {
 protected:
  // Presents until the callback has seen an event: ProcessTrace is then running.
  bool wait_until_processing() {
    sys::PresentEmitter emitter;
    // A present event is sent every 5 ms for up to five seconds. process_names is read under a
    // shared lock on its own mutex.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      emitter.emit(guids::kDxgKrnl, 166);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::shared_lock lock(state->process_names->mutex);
      if (!state->process_names->value.empty()) return true;
    }
    return false;
  }

  // Console output of start is captured so it stays out of the test output.
  void SetUp() override {
    capture_console(
        [&] { ASSERT_TRUE(session.start(kLoggerSessionGuid, Provider::DXGKRNL).ok()); });
  }
  void TearDown() override {
    capture_console([&] { session.stop(); });
  }

  // Members are built in declaration order. The isolated root comes first so the session uses it,
  // and `log` precedes the state and session that are given it. In reverse order the session is
  // destroyed before the root.
  IsolatedTraceRoot root;
  SysLog log = make_sys_log();
  SharedStateHandle state = make_shared_state(log, 0);
  TraceSession session{"CurrentSession", log};
};

TEST_F(LoggerOnTraceSystem, OpenLogsAfterTheSessionAndFillsTheLogfile) {
  TraceLogger logger(log);
  const size_t before = log_snapshot(*log).size();
  auto opened = logger.open(state, "CurrentSession");
  ASSERT_TRUE(opened.ok()) << display(opened.error());
  EXPECT_EQ(log_tail(log, before), "pass5: loggerを初期化しました\npass6\npass7\n");
  EXPECT_TRUE(log_snapshot(*log).starts_with("pass1: sessionを初期化しました\n"));

  const TraceLogfile& lf = logger.logfile();
  EXPECT_STREQ(lf.LoggerName, "CurrentSession");
  // The logfile must carry the consumer mode, both callbacks and the shared state as its context.
  EXPECT_EQ(lf.ProcessTraceMode, 0x10000100u);
  EXPECT_EQ(lf.BufferCallback, &on_buffer);
  EXPECT_EQ(lf.EventRecordCallback, &on_event_record);
  EXPECT_EQ(lf.Context, state.get());

  // The thread is moved out of open's result. join yields an optional status that must be present
  // and ok.
  TraceThread thread = std::move(opened.value());
  ASSERT_TRUE(wait_until_processing());
  ASSERT_TRUE(logger.close().ok());
  auto result = thread.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->ok());
}

TEST_F(LoggerOnTraceSystem, CloseWhileProcessingBlocksEndsTheThread) {
  TraceLogger logger(log);
  auto opened = logger.open(state, "CurrentSession");
  ASSERT_TRUE(opened.ok());
  TraceThread thread = std::move(opened.value());

  // "proc_trace" is up and waiting in ProcessTrace.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits up to five seconds for the processing thread's name to appear among this process's
  // threads.
  while (!thread_named("proc_trace") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(thread_named("proc_trace"));
  ASSERT_TRUE(wait_until_processing());

  ASSERT_TRUE(logger.close().ok());
  auto result = thread.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->ok());
  // Once joined, no thread of that name remains.
  EXPECT_FALSE(thread_named("proc_trace"));
}

TEST_F(LoggerOnTraceSystem, TheSessionsEndEndsTheThread) {
  TraceLogger logger(log);
  auto opened = logger.open(state, "CurrentSession");
  ASSERT_TRUE(opened.ok());
  TraceThread thread = std::move(opened.value());
  // Stopping the session alone ends processing, and a later close still succeeds.
  capture_console([&] { session.stop(); });
  auto result = thread.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->ok());
  EXPECT_TRUE(logger.close().ok());
}

TEST_F(LoggerOnTraceSystem, OpenOfAMissingSessionFails) {
  TraceLogger logger(log);
  auto opened = logger.open(state, "OtherSession");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind, EtwError::Kind::ErrorWmiInstanceNotFound);
  // A failed open keeps no trace handle.
  EXPECT_FALSE(logger.handle().has_value());
}

TEST(LoggerScripted, OpenDeniedLogsOnlyPass5AndStartsNoThread) {
  ScriptedTrace trace;
  // OpenTrace returns the invalid handle with last error 5, which must map to ErrorAccessDenied.
  // Only the "open" call is made, so no processing starts and only the pass5 line is logged.
  trace.trace_handle = sys::kInvalidProcessTraceHandle;
  trace.last_error = 5;
  SysLog log = make_sys_log();
  TraceLogger logger(log);
  auto opened = logger.open(make_shared_state(log, 0), "CurrentSession");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind, EtwError::Kind::ErrorAccessDenied);
  EXPECT_EQ(log_snapshot(*log), "pass5: loggerを初期化しました\n");
  EXPECT_FALSE(logger.handle().has_value());
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"open"}));
}

TEST(LoggerScripted, TheThreadReturnsTheOutcomeOfProcessTrace) {
  ScriptedTrace trace;
  // ProcessTrace's status reaches the caller through the thread's join result.
  trace.process_status = 1223;
  SysLog log = make_sys_log();
  TraceLogger logger(log);
  auto opened = logger.open(make_shared_state(log, 0), "CurrentSession");
  ASSERT_TRUE(opened.ok());
  auto result = opened.value().join();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(display(result->error()), "ERROR: 1223");
}

TEST(LoggerScripted, ClosePendingAtCloseWaitsAndSucceeds) {
  ScriptedTrace trace;
  // With close status 7007, close still succeeds but only after waiting at least half a second.
  // The join at the end keeps the thread from outliving the scripted table.
  trace.close_status = 7007;
  SysLog log = make_sys_log();
  TraceLogger logger(log);
  auto opened = logger.open(make_shared_state(log, 0), "CurrentSession");
  ASSERT_TRUE(opened.ok());
  auto begin = std::chrono::steady_clock::now();
  Status closed = Status{};
  capture_console([&] { closed = logger.close(); });
  EXPECT_TRUE(closed.ok());
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
  (void)opened.value().join();
}

TEST(LoggerScripted, OperationsThatNeedAHandleFailWithoutOne) {
  TraceLogger logger(make_sys_log());
  // Unary + turns each captureless lambda into a function pointer, so both share one type in the
  // initializer list.
  for (auto call : {+[](TraceLogger& l) { (void)l.close(); },
                    +[](TraceLogger& l) { (void)l.spawn_processing(); }}) {
    try {
      call(logger);
      ADD_FAILURE() << "no failure";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "missing the htrace in logger");
    }
  }
}

}  // namespace
}  // namespace etw
