/*
 * Tests how start_capture cleans up on the Linux trace system. A TraceApi table forwards each call
 * to the platform's own, records each session call in g_calls and, when g_refuse asks, refuses the
 * enable or the open with code 5, which start_capture reports as "ErrorAccessDenied". SetUp resets
 * the globals and installs the table. The tests then compare the order of the calls, whether the
 * callback between the steps ran, and the folders under the isolated root's "sessions" directory.
 */
#include "app/startup/capture_start.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "etw/sys.hpp"
#include "trace_test_support.hpp"

namespace velmora {
namespace {

// The Linux trace system as it is, but for the one refusal a case asks for; every session call
// is noted.
struct Refusals {
  // Makes enable_trace_ex2 return 5 for an enable, without calling the platform function.
  bool enable = false;
  // Makes open_trace return the invalid handle, with 5 as the next get_last_error.
  bool open = false;
};
Refusals g_refuse;
std::vector<std::string> g_calls;
// Set only by a refused open_trace and cleared by the next get_last_error on the same thread, so
// only that one call reports 5 and later calls reach the platform function.
thread_local bool t_open_refused = false;

const etw::sys::TraceApi& real() {
  return etw::sys::platform_trace_api();
}

uint32_t start_trace(etw::sys::TraceHandle* handle, const char* name, void* properties) {
  g_calls.push_back("start");
  return real().start_trace(handle, name, properties);
}
uint32_t control_trace(etw::sys::TraceHandle handle, const char* name, void* properties,
                       uint32_t code) {
  // A zero handle means the stop goes by session name. That is the stop issued before "start",
  // which the expected lists show first.
  g_calls.push_back(handle == 0 ? "stop by name" : "stop");
  return real().control_trace(handle, name, properties, code);
}
uint32_t enable_trace_ex2(etw::sys::TraceHandle handle, const etw::Guid* provider, uint32_t code,
                          uint8_t level, uint64_t any, uint64_t all, uint32_t timeout,
                          void* parameters) {
  // Code 1 counts as an enable, and any other code as a disable.
  g_calls.push_back(code == 1 ? "enable" : "disable");
  if (code == 1 && g_refuse.enable) return 5;
  return real().enable_trace_ex2(handle, provider, code, level, any, all, timeout, parameters);
}
etw::sys::TraceHandle open_trace(void* logfile) {
  g_calls.push_back("open");
  if (!g_refuse.open) return real().open_trace(logfile);
  t_open_refused = true;
  return etw::sys::kInvalidProcessTraceHandle;
}
uint32_t get_last_error() {
  if (t_open_refused) {
    t_open_refused = false;
    return 5;
  }
  return real().get_last_error();
}

// The entries are positional and follow TraceApi's member order. process_trace and close_trace are
// forwarded without being recorded, so they never show in g_calls.
const etw::sys::TraceApi kApi{
    start_trace,
    control_trace,
    enable_trace_ex2,
    open_trace,
    [](etw::sys::TraceHandle* handles, uint32_t count, void* from, void* to) {
      return real().process_trace(handles, count, from, to);
    },
    [](etw::sys::TraceHandle handle) { return real().close_trace(handle); },
    get_last_error};

class CaptureStart : public testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive each test, so refusals and calls from an earlier test are cleared here.
    g_refuse = {};
    g_calls.clear();
    etw::sys::set_trace_api(&kApi);
  }
  void TearDown() override { etw::sys::set_trace_api(nullptr); }

  // The sessions the trace system holds.
  std::vector<std::string> sessions() const {
    std::vector<std::string> names;
    // If the folder does not exist, the list is empty, and an empty list is what the tests expect
    // after a clean-up.
    const std::filesystem::path dir = root.trace_root() + "/sessions";
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Declared before session and logger, so the root is built first and destroyed last.
  etw::testing::IsolatedTraceRoot root;
  etw::SysLog log = etw::make_sys_log();
  etw::TraceSession session{"CurrentSession", log};
  etw::TraceLogger logger{log};
};

// A start-up that fails once the session runs disables the provider, then stops the session:
// the trace system holds no session afterwards.
TEST_F(CaptureStart, AFailureAfterTheSessionStartedLeavesNoSessionBehind) {
  struct Case {
    const char* what;
    Refusals refuse;
    bool ran_between;
    std::vector<std::string> calls;
  };
  // In the first case the enable succeeds, so the callback runs before the refused open. In the
  // second the enable is refused, so neither open nor the callback follows. In both cases a
  // disable and a stop are expected.
  const Case cases[] = {
      {"consumer refused",
       {false, true},
       true,
       {"stop by name", "start", "enable", "open", "disable", "stop"}},
      {"provider refused",
       {true, false},
       false,
       {"stop by name", "start", "enable", "disable", "stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_refuse = c.refuse;
    g_calls.clear();
    bool ran_between = false;
    // These shadow the fixture's members, so each case starts from a new session and logger on the
    // same trace root.
    etw::TraceSession session("CurrentSession", log);
    etw::TraceLogger logger(log);
    auto console = etw::testing::capture_console([&] {
      auto started = start_capture(session, logger, etw::Guid{}, etw::Provider::DXGKRNL,
                                   etw::make_shared_state(log, 0), [&] { ran_between = true; });
      ASSERT_FALSE(started.ok());
      EXPECT_EQ(etw::display(started.error()), "ErrorAccessDenied");
    });
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(ran_between, c.ran_between);
    // The captured error output is printed if sessions remain.
    EXPECT_EQ(sessions(), std::vector<std::string>{}) << console.err;
  }
}

TEST_F(CaptureStart, ARefusedSessionIsNotStoppedAgain) {
  // The trace system's folder belongs to another user: the session never starts.
  ASSERT_EQ(::mkdir(root.trace_root().c_str(), 0700), 0);
  ASSERT_EQ(::chown(root.trace_root().c_str(), 12345, 12345), 0);
  bool ran_between = false;
  etw::testing::capture_console([&] {
    auto started = start_capture(session, logger, etw::Guid{}, etw::Provider::DXGKRNL,
                                 etw::make_shared_state(log, 0), [&] { ran_between = true; });
    EXPECT_FALSE(started.ok());
  });
  // The start failed, so no "enable" and no stop by handle follow it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"stop by name", "start"}));
  EXPECT_FALSE(ran_between);
}

// The case that succeeds keeps its session running, consumer and all, until the shutdown.
TEST_F(CaptureStart, ASuccessfulStartKeepsTheSession) {
  bool ran_between = false;
  etw::testing::capture_console([&] {
    auto started = start_capture(session, logger, etw::Guid{}, etw::Provider::DXGKRNL,
                                 etw::make_shared_state(log, 0), [&] { ran_between = true; });
    ASSERT_TRUE(started.ok());
    EXPECT_TRUE(ran_between);
    EXPECT_EQ(sessions(), std::vector<std::string>{"CurrentSession"});
    // The logger is closed before the session stops. The join waits for the capture started above,
    // and its result is not checked.
    EXPECT_TRUE(logger.close().ok());
    session.stop();
    (void)started.value().join();
  });
  // Checked after the console capture ends, once the stop and the join have run.
  EXPECT_EQ(sessions(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
