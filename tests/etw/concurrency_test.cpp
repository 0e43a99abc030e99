// The callback thread delivers events while another thread reduces the records once in a
// while, as the frame-time query does, and a third keeps changing the target, as the control
// panel does. Run under ThreadSanitizer by the test script.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "capture_fixture.hpp"

namespace etw::testing {
namespace {

TEST(CaptureConcurrency, CallbackReducerAndRenamerShareTheState) {
  CaptureFixture f;
  for (uint32_t pid = 1; pid <= 8; ++pid) {
    f.processes.add(pid, pid % 2 ? "\\Games\\Game.exe" : "\\Games\\Other.exe");
  }
  f.set_target("Game.exe");

  std::atomic<bool> done{false};
  std::thread proc_trace([&] {
    for (int i = 0; i < 20'000; ++i) {
      f.deliver(1 + i % 8, kStartTicks + i * 1'000);
    }
    done = true;
  });
  std::thread query_ft([&] {
    int reduced = 0;
    while (!done) {
      std::string target;
      {
        std::shared_lock lock(f.state->target_name->mutex);
        target = f.state->target_name->value;
      }
      std::lock_guard lock(f.state->process_records->mutex);
      for (auto& [pid, record] : f.state->process_records->value) {
        if (record.image_name == target && frame_interval(record)) ++reduced;
      }
    }
    EXPECT_GE(reduced, 0);
  });
  std::thread renamer([&] {
    for (int i = 0; !done; ++i) {
      f.set_target(i % 2 ? "Game.exe" : "Other.exe");
      std::this_thread::yield();
    }
  });
  proc_trace.join();
  query_ft.join();
  renamer.join();

  std::lock_guard lock(f.state->process_records->mutex);
  EXPECT_FALSE(f.state->process_records->value.empty());
  for (auto& [pid, record] : f.state->process_records->value) {
    EXPECT_LE(record.events.size(), kMaxRecordedEvents);
    EXPECT_EQ(record.image_name, pid % 2 ? "Game.exe" : "Other.exe");
  }
}

}  // namespace
}  // namespace etw::testing
