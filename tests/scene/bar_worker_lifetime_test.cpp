// The threaded bar layer's worker, without a GPU: the layer is made around empty GPU handles.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scene/layer.hpp"
#include "scene/layers/cpu_barpoly.hpp"

namespace velmora {
namespace {

std::set<std::string> thread_ids() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

std::string thread_name(const std::string& id) {
  std::ifstream comm("/proc/self/task/" + id + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// A joined thread may stay listed for a moment while the kernel finishes it.
bool threads_settle_to(size_t count) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (thread_ids().size() != count) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

CpuBarPoly bar_layer(bool threaded) {
  return CpuBarPoly::create({}, {}, {}, {}, {}, 6, threaded);
}

// Thread counts are compared from a start where the sanitizers' helper threads, which start with
// a process's first thread, already run.
class BarWorkerLifetimeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::thread([] {}).join();
  }
};

FrameStatsHandle stats_of(int values) {
  FrameStatsHandle stats = make_frame_stats();
  for (int k = 0; k < values; ++k)
    stats->value.push(60.0 + k);
  return stats;
}

TEST_F(BarWorkerLifetimeTest, TheThreadedLayerHasAnUnnamedThreadUntilItIsDropped) {
  const std::set<std::string> before = thread_ids();
  {
    CpuBarPoly layer = bar_layer(true);
    std::set<std::string> during = thread_ids();
    for (const std::string& id : before)
      during.erase(id);
    ASSERT_EQ(during.size(), 1u);
    // Unnamed: it keeps the name the thread that started it has.
    EXPECT_EQ(thread_name(*during.begin()), thread_name(std::to_string(gettid())));
  }
  EXPECT_TRUE(threads_settle_to(before.size()));
}

TEST_F(BarWorkerLifetimeTest, TheLayerWithoutWorkerStartsNoThread) {
  const size_t before = thread_ids().size();
  CpuBarPoly layer = bar_layer(false);
  EXPECT_EQ(thread_ids().size(), before);
  EXPECT_FALSE(layer.worker || layer.job_sender || layer.result_receiver);
}

// The drop closes the job channel first: the worker finishes what was queued and ends, so the
// join returns and every statistics handle sent to it has been let go.
TEST_F(BarWorkerLifetimeTest, DroppingWithQueuedJobsFinishesThemAndJoins) {
  const size_t before = thread_ids().size();
  const FrameStatsHandle stats = stats_of(60);
  {
    CpuBarPoly layer = bar_layer(true);
    for (int k = 0; k < 500; ++k)
      layer.on_sample_threaded(stats);
    EXPECT_EQ(layer.newest, 119.0);
    EXPECT_EQ(layer.window_max, 119.0);
  }
  EXPECT_EQ(stats.use_count(), 1);
  EXPECT_TRUE(threads_settle_to(before));
}

// Moving the layer into the layer list and the list growing move it again; only the final owner
// stops the worker, and the moved-from shells join nothing.
TEST_F(BarWorkerLifetimeTest, TheWorkerIsJoinedOnceAfterTheLayerWasMovedIntoTheList) {
  const size_t before = thread_ids().size();
  {
    std::vector<Layer> layers;
    layers.push_back({Layer::CpuBarPoly2{bar_layer(true)}});
    for (int k = 0; k < 8; ++k)
      layers.push_back({Layer::CpuBarPoly{bar_layer(false)}});
    EXPECT_EQ(thread_ids().size(), before + 1);
    layers.front().on_sample({}, {}, stats_of(3));
    Layer dropped = std::move(layers.front());
    EXPECT_EQ(thread_ids().size(), before + 1);
  }
  EXPECT_TRUE(threads_settle_to(before));
}

TEST(BarWorkerLifetimeDeathTest, AFailedWorkerStopsTheProgramOnDrop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CpuBarPoly layer = bar_layer(false);
        layer.worker.emplace(
            ThreadHandle::spawn("", [] { throw std::runtime_error("bars went wrong"); }));
      },
      "Couldn't join on the associated thread");
}

}  // namespace
}  // namespace velmora
