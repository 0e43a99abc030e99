// Builder tasks: where they run and what join gives back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "scene/tasks.hpp"

namespace velmora {
namespace {

// A device that only its creating thread may use is built for on that thread.
TEST(TaskRunner, ARunnerNotConcurrentRunsEachTaskOnTheCallingThreadAsItIsSpawned) {
  TaskRunner tasks(false);
  bool ran = false;
  auto handle = tasks.spawn([&] {
    ran = true;
    return std::this_thread::get_id();
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(handle.join(), std::this_thread::get_id());
}

class TaskRunnerJoin : public ::testing::TestWithParam<bool> {};

TEST_P(TaskRunnerJoin, GivesTheResultOrRethrowsWhatTheTaskThrew) {
  TaskRunner tasks(GetParam());
  auto value = tasks.spawn([] { return 42; });
  auto failing = tasks.spawn([]() -> int { throw std::runtime_error("no pipeline"); });
  EXPECT_EQ(value.join(), 42);
  EXPECT_THROW(failing.join(), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(, TaskRunnerJoin, ::testing::Bool(), [](const auto& info) {
  return info.param ? "Concurrent" : "OnTheCallingThread";
});

// On a machine with one processor the run time has no worker thread: the tasks run only because
// the joining thread runs them while it waits.
TEST(TaskRunner, JoinRunsTheTasksWhenTheRunTimeHasNoWorkerThread) {
  constexpr std::chrono::seconds kLimit{60};
  std::promise<std::pair<int, int>> joined;
  std::future<std::pair<int, int>> results = joined.get_future();
  std::thread joiner([&joined] {
    tbb::task_arena one_thread(1);
    one_thread.execute([&joined] {
      TaskRunner tasks;
      auto first = tasks.spawn([] { return 1; });
      auto second = tasks.spawn([] { return 2; });
      const int one = first.join();
      joined.set_value({one, second.join()});
    });
  });
  if (results.wait_for(kLimit) != std::future_status::ready) {
    // The joining thread is stuck: it cannot be joined, so the process ends here.
    std::fprintf(stderr, "FAIL: the joins had not returned %lld s after the spawns\n",
                 static_cast<long long>(kLimit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  joiner.join();
  EXPECT_EQ(results.get(), std::make_pair(1, 2));
}

}  // namespace
}  // namespace velmora
