// The capture end to end with real processes: a session, the consumer on a SharedState and
// present_emitter processes presenting at a known rate.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "etw/capture.hpp"
#include "etw/logger.hpp"
#include "etw/session.hpp"
#include "trace_test_support.hpp"

extern char** environ;

namespace etw {
namespace {

using testing::capture_console;
using testing::IsolatedTraceRoot;

int run_emitter(const std::vector<std::string>& args) {
  std::vector<std::string> all{PRESENT_EMITTER_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class Capture : public ::testing::Test {
 protected:
  // Starts the session with the provider and opens the consumer on the shared state.
  void start(Provider provider) {
    {
      std::unique_lock lock(state->target_name->mutex);
      state->target_name->value = "present_emitter";
    }
    capture_console([&] {
      ASSERT_TRUE(session.start(Guid{0xC0FFEE, 1, 0x4000, {0x80}}, provider).ok());
    });
    auto opened = logger.open(state, "CurrentSession");
    ASSERT_TRUE(opened.ok()) << display(opened.error());
    thread = std::move(opened.value());
  }

  void close() {
    // The emitter has exited; let what it sent last reach the callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    capture_console([&] {
      ASSERT_TRUE(logger.close().ok());
      session.stop();
    });
    auto result = thread.join();
    ASSERT_TRUE(result.has_value() && result->ok());
  }

  // The events recorded so far, of all the target's processes.
  size_t recorded_events() {
    size_t count = 0;
    std::lock_guard lock(state->process_records->mutex);
    for (auto& [pid, record] : state->process_records->value)
      count += record.events.size();
    return count;
  }

  // Whether `count` events have reached the callback within 30 s: a loaded machine may hold up
  // the consumer's thread for a while.
  bool wait_for_events(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recorded_events() < count) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The records of the target's processes.
  std::vector<ProcessRecord> records() {
    std::vector<ProcessRecord> out;
    std::lock_guard lock(state->process_records->mutex);
    for (auto& [pid, record] : state->process_records->value)
      out.push_back(record);
    return out;
  }

  IsolatedTraceRoot root;
  SysLog log = make_sys_log();
  SharedStateHandle state = make_shared_state(log, now_us());
  TraceSession session{"CurrentSession", log};
  TraceLogger logger{log};
  TraceThread thread;
};

TEST_F(Capture, AnEmitterAtSixtyFpsGivesItsFrameInterval) {
  start(Provider::DXGKRNL);
  ASSERT_EQ(run_emitter({"--provider", "dxgkrnl", "--fps", "60", "--seconds", "3"}), 0);
  // It sent 180 presents; the first only names the process.
  constexpr size_t kRecorded = 179;
  EXPECT_TRUE(wait_for_events(kRecorded)) << recorded_events() << " events in 30 s";
  close();

  auto found = records();
  ASSERT_EQ(found.size(), 1u);
  ProcessRecord& record = found[0];
  EXPECT_EQ(record.image_name, "present_emitter");
  // A lost or doubled event shows here.
  EXPECT_EQ(record.events.size(), kRecorded);
  auto interval = frame_interval(record);
  ASSERT_TRUE(interval.has_value());
  // The mean of the last second's intervals, in 100-ns units: a unit of microseconds would be off
  // tenfold, another rate (30 or 120 a second) twofold. How steadily the machine ran the emitter
  // moves it too: last presents held up by a stall leave fewer intervals in that second (100 ms:
  // about 11 %), so the bound is a quarter.
  EXPECT_NEAR(*interval, 166'667, 166'667 * 0.25);
}

TEST_F(Capture, AnotherProvidersEventsProduceNothing) {
  start(Provider::DXGI);
  ASSERT_EQ(run_emitter({"--provider", "dxgkrnl", "--fps", "60", "--seconds", "1"}), 0);
  close();
  EXPECT_TRUE(records().empty());
  std::shared_lock lock(state->process_names->mutex);
  EXPECT_TRUE(state->process_names->value.empty());
}

TEST(PresentEmitterArguments, BadArgumentsGiveTheUsageAndStatus2) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--provider", "dxgkrnl", "--fps", "60"},
      {"--provider", "vulkan", "--fps", "60", "--seconds", "1"},
      {"--provider", "dxgi", "--fps", "0", "--seconds", "1"},
      {"--provider", "dxgi", "--fps", "60", "--seconds", "-1"},
      {"--provider", "dxgi", "--fps", "6x", "--seconds", "1"},
      {"--provider", "dxgi", "--fps", "60", "--seconds", "1", "--extra", "1"},
      {"--provider"},
  };
  for (const auto& args : bad) {
    ::testing::internal::CaptureStderr();
    int status = run_emitter(args);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(err,
              "usage: present_emitter --provider dxgkrnl|dxgi|d3d9|dwm_core --fps N --seconds S\n")
        << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace etw
