/*
 * Drives switch_provider against the fake trace table. The session is already started on DXGKRNL,
 * and the shared state is seeded with one process entry in each table plus a target name. The
 * tests check the provider calls recorded, the log lines written after a marker, and which shared
 * data was cleared. Each test builds a fresh fixture, so every test starts from the same state.
 */
#include "app/loop/provider_switch.hpp"

#include <gtest/gtest.h>

#include "app/clock.hpp"
#include "fake_trace_api.hpp"

namespace velmora {
namespace {

using etw::Provider;
using testing_support::ProviderCall;

// Returns what follows the first occurrence of mark. SetUp logs the marker, so new_log sees only
// the switch's own lines.
std::string lines_after(const std::string& log, const std::string& mark) {
  return log.substr(log.find(mark) + mark.size());
}

class SwitchProvider : public testing::Test {
 protected:
  void SetUp() override {
    // Output from starting the session is captured and dropped. Clearing calls afterwards leaves
    // only the switch's disable and enable calls to be counted.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(session.start(etw::Guid{}, Provider::DXGKRNL).ok());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    fake.state().calls.clear();
    etw::log_line(*shared->sys_log, "--");
    // Every table gets an entry under pid 1, so the tests can see which tables a switch empties
    // and which it leaves.
    shared->process_names->value[1] = {"game.exe", 166};
    shared->process_records->value[1] = etw::ProcessRecord{};
    // operator[] alone inserts a default lock entry.
    shared->process_locks->value[1];
    shared->target_name->value = "game.exe";
    fps_queue.value = {166'667.0, 200'000.0};
  }

  void run(Provider next) { switch_provider({session, current, *shared, fps_queue}, next); }
  std::string new_log() const { return lines_after(etw::log_snapshot(*shared->sys_log), "--\n"); }

  // Declared first, so the fake table is installed before the shared state and the session are
  // built, and it is removed only after they are destroyed.
  testing_support::ScopedFakeTrace fake;
  etw::SharedStateHandle shared = etw::make_shared_state(etw::make_sys_log(), 0);
  etw::TraceSession session{"CurrentSession", shared->sys_log};
  Provider current = Provider::DXGKRNL;
  etw::Locked<std::deque<double>> fps_queue;
};

bool same_call(const ProviderCall& a, const ProviderCall& b) {
  return a.provider == b.provider && a.control_code == b.control_code;
}

TEST_F(SwitchProvider, DisablesTheOldClearsTheDataAndEnablesTheNew) {
  // Taken before the switch, so the moved start time can be checked as not earlier.
  const int64_t before = *unix_time_us();
  run(Provider::D3D9);
  EXPECT_EQ(new_log(),
            "provider(dxgkrnl): を正常に無効にしました\n"
            "provider(d3d9): を正常に有効にしました\n");
  ASSERT_EQ(fake.state().calls.size(), 2u);
  EXPECT_TRUE(same_call(fake.state().calls[0], {etw::guids::kDxgKrnl, 0}));
  EXPECT_TRUE(same_call(fake.state().calls[1], {etw::guids::kD3D9, 1}));
  EXPECT_EQ(current, Provider::D3D9);
  EXPECT_TRUE(shared->process_names->value.empty());
  EXPECT_TRUE(shared->process_records->value.empty());
  EXPECT_TRUE(fps_queue.value.empty());
  // Untouched: the per-process locks and the target; the start time moved to now.
  EXPECT_EQ(shared->process_locks->value.size(), 1u);
  EXPECT_EQ(shared->target_name->value, "game.exe");
  EXPECT_GE(shared->start_time_us->value, before);
}

// A process whose naming failed has its next failure logged again, as every process is new.
TEST_F(SwitchProvider, ForgetsTheProcessesWhoseNamingFailed) {
  shared->naming_failures->value = {7, 8};
  run(Provider::D3D9);
  EXPECT_TRUE(shared->naming_failures->value.empty());
}

TEST_F(SwitchProvider, DefaultEnablesTheKernelProviderUnderItsOwnName) {
  run(Provider::Default);
  EXPECT_TRUE(same_call(fake.state().calls.back(), {etw::guids::kDxgKrnl, 1}));
  EXPECT_NE(new_log().find("provider(default): を正常に有効にしました"), std::string::npos);
  EXPECT_EQ(current, Provider::Default);
}

TEST_F(SwitchProvider, TheSameProviderIsDisabledAndEnabledAgain) {
  run(Provider::DXGKRNL);
  EXPECT_EQ(fake.state().calls.size(), 2u);
  EXPECT_EQ(new_log(),
            "provider(dxgkrnl): を正常に無効にしました\n"
            "provider(dxgkrnl): を正常に有効にしました\n");
}

TEST_F(SwitchProvider, AFailedDisableOnlyMovesTheStartTime) {
  fake.state().disable_status = 5;
  run(Provider::DXGI);
  EXPECT_EQ(new_log(), "");
  EXPECT_EQ(fake.state().calls.size(), 1u);
  EXPECT_EQ(current, Provider::DXGKRNL);
  EXPECT_EQ(shared->process_names->value.size(), 1u);
  EXPECT_EQ(fps_queue.value.size(), 2u);
  EXPECT_GT(shared->start_time_us->value, 0);
}

TEST_F(SwitchProvider, AfterAFailedEnableTheNextSwitchDisablesTheOldProviderFirst) {
  // Even with the failed enable, the disable was made. The next switch must therefore disable
  // DXGKRNL again, and clearing calls ensures that the two counted calls belong to the second
  // switch.
  fake.state().enable_status = 87;
  run(Provider::DXGI);
  EXPECT_EQ(new_log(), "provider(dxgkrnl): を正常に無効にしました\n");
  EXPECT_EQ(current, Provider::DXGKRNL);
  EXPECT_TRUE(fps_queue.value.empty());

  fake.state().enable_status = 0;
  fake.state().calls.clear();
  run(Provider::D3D9);
  ASSERT_EQ(fake.state().calls.size(), 2u);
  EXPECT_TRUE(same_call(fake.state().calls[0], {etw::guids::kDxgKrnl, 0}));
  EXPECT_EQ(current, Provider::D3D9);
}

}  // namespace
}  // namespace velmora
