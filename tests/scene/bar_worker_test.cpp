#include "scene/layers/bar_worker.hpp"

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scene/layers/bar_geometry.hpp"

namespace velmora {
namespace {

FrameStatsHandle stats_of(std::initializer_list<double> values) {
  FrameStatsHandle stats = make_frame_stats();
  for (double v : values)
    stats->value.push(v);
  return stats;
}

void expect_same_bars(const std::vector<Bar>& got, const std::vector<Bar>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].position, want[i].position) << i;
    EXPECT_EQ(got[i].scale, want[i].scale) << i;
  }
}

// Every job is answered in order with the bars of the window as it was when the job was taken;
// closing the job channel ends the worker after the queued jobs, and it keeps no handle.
TEST(BarWorkerLoopTest, AnswersQueuedJobsInOrderThenEndsWhenTheJobsEnd) {
  auto [jobs, job_queue] = make_channel<FrameStatsHandle>();
  auto [result_sender, results] = make_channel<std::vector<Bar>>();
  const FrameStatsHandle first = stats_of({60.0});
  const FrameStatsHandle second = stats_of({60.0, 120.0, 90.0});
  ASSERT_TRUE(jobs.send(first));
  ASSERT_TRUE(jobs.send(second));
  { BarJobSender closing = std::move(jobs); }
  std::thread worker(bar_worker_loop, std::move(job_queue), std::move(result_sender));
  worker.join();

  std::optional<std::vector<Bar>> one = results.try_recv();
  std::optional<std::vector<Bar>> two = results.try_recv();
  ASSERT_TRUE(one && two);
  expect_same_bars(*one, make_bars(first->value.values(), first->value.max));
  expect_same_bars(*two, make_bars(second->value.values(), second->value.max));
  EXPECT_TRUE(results.disconnected());
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(second.use_count(), 1);
}

TEST(BarWorkerLoopTest, EndsWhenTheLayerNoLongerTakesItsBars) {
  auto [jobs, job_queue] = make_channel<FrameStatsHandle>();
  auto [result_sender, results] = make_channel<std::vector<Bar>>();
  { BarResultReceiver gone = std::move(results); }
  const FrameStatsHandle stats = stats_of({60.0});
  std::thread worker(bar_worker_loop, std::move(job_queue), std::move(result_sender));
  ASSERT_TRUE(jobs.send(stats));
  worker.join();  // ends with the sender still open
  EXPECT_EQ(stats.use_count(), 1);
}

// The worker holds the read lock while it builds and sends, so a writer waits for it: a list
// never mixes two windows.
TEST(BarWorkerLoopTest, ListsMatchAWholeWindowWhileTheWindowIsWritten) {
  auto [jobs, job_queue] = make_channel<FrameStatsHandle>();
  auto [result_sender, results] = make_channel<std::vector<Bar>>();
  std::thread worker(bar_worker_loop, std::move(job_queue), std::move(result_sender));
  const FrameStatsHandle stats = make_frame_stats();
  for (int k = 0; k < 200; ++k) {
    {
      std::unique_lock lock(stats->mutex);
      stats->value.push(30.0 + k % 90);
    }
    ASSERT_TRUE(jobs.send(stats));
  }
  { BarJobSender closing = std::move(jobs); }
  worker.join();
  size_t lists = 0;
  while (std::optional<std::vector<Bar>> bars = results.try_recv()) {
    ++lists;
    float highest = 0.0f;
    for (const Bar& bar : *bars)
      highest = std::max(highest, bar.scale.y);
    EXPECT_EQ(highest, 1.0f) << "list " << lists << " was built from a half-written window";
  }
  EXPECT_EQ(lists, 200u);
}

}  // namespace
}  // namespace velmora
