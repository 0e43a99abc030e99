// Builder tasks: where they run and what join gives back.
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmora
