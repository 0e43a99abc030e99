// The project's shared lock: what each kind of hold lets through, and readers and writers over
// many locks at once, as the capture's threads, the scene's workers and the UI thread use them.
// Every thread must get through, and no reader may see a writer's change half done. A lock that
// deadlocks fails the stress by its own time limit, with a line saying so.

#include "etw/shared_mutex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/crew.hpp"

namespace etw {
namespace {

using namespace std::chrono_literals;

TEST(SharedLock, AHoldLetsThroughWhatItShouldAndNothingElse) {
  SharedMutex lock;
  {
    std::shared_lock first(lock);
    EXPECT_TRUE(lock.try_lock_shared()) << "a second reader beside a reader";
    lock.unlock_shared();
    EXPECT_FALSE(lock.try_lock()) << "a writer beside a reader";
  }
  {
    std::unique_lock writer(lock);
    EXPECT_FALSE(lock.try_lock_shared()) << "a reader beside a writer";
    // Asked from another thread, as a thread asking for a lock it holds is not allowed.
    std::thread other([&] { EXPECT_FALSE(lock.try_lock()) << "a second writer"; });
    other.join();
  }
  ASSERT_TRUE(lock.try_lock()) << "free again";
  lock.unlock();
}

struct Cell {
  SharedMutex mutex;
  int64_t first = 0;
  int64_t second = 0;  // always equal to first outside a writer's hold
};

constexpr int kCells = 128;
constexpr int kReaders = 4;
constexpr int kWriters = 4;
constexpr auto kRun = 3s;
constexpr auto kLimit = 30s;  // past this after the run, the threads are taken as deadlocked

// Two cells, the lower index first: the one lock order every user of two locks keeps.
std::pair<int, int> two_cells(std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, kCells - 1);
  int a = pick(random), b = pick(random);
  while (b == a)
    b = pick(random);
  return {std::min(a, b), std::max(a, b)};
}

TEST(SharedLock, ReadersAndWritersOverManyLocksAllGetThrough) {
  std::array<Cell, kCells> cells;
  std::atomic<int64_t> torn{0};
  std::array<int64_t, kReaders + kWriters> rounds{};

  auto worker = [&](int index, bool writer, const std::atomic<bool>& stop) {
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 1u);
    int64_t done = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      auto [a, b] = two_cells(random);
      if (writer) {
        std::unique_lock first(cells[a].mutex);
        std::unique_lock second(cells[b].mutex);
        for (int c : {a, b}) {
          ++cells[c].first;
          ++cells[c].second;
        }
      } else if (done % 16 == 0) {
        if (cells[a].mutex.try_lock_shared()) {
          if (cells[a].first != cells[a].second) ++torn;
          cells[a].mutex.unlock_shared();
        }
      } else {
        std::shared_lock first(cells[a].mutex);
        std::shared_lock second(cells[b].mutex);
        for (int c : {a, b})
          if (cells[c].first != cells[c].second) ++torn;
      }
      ++done;
    }
    rounds[index] = done;
  };

  velmora::testing_support::Crew crew;
  for (int i = 0; i < kReaders + kWriters; ++i) {
    const bool writer = i >= kReaders;
    crew.add((writer ? "writer " : "reader ") + std::to_string(i),
             [&worker, i, writer](const std::atomic<bool>& stop) { worker(i, writer, stop); });
  }
  std::this_thread::sleep_for(kRun);
  crew.stop_and_join(kLimit, "the shared lock deadlocked");

  EXPECT_EQ(torn.load(), 0) << "a reader saw a writer's change half done";
  int64_t writes = 0;
  for (int i = 0; i < kReaders + kWriters; ++i) {
    EXPECT_GT(rounds[i], 0) << "thread " << i << " never got its locks";
    if (i >= kReaders) writes += rounds[i];
  }
  int64_t counted = 0;
  for (auto& cell : cells) {
    EXPECT_EQ(cell.first, cell.second);
    counted += cell.first;
  }
  EXPECT_EQ(counted, 2 * writes) << "a writer's change was lost";
}

}  // namespace
}  // namespace etw
