#include "app/close/outside_close.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The close requests a watch made, as the event loop would receive them.
struct Requests {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;

  void add() {
    std::lock_guard lock(mutex);
    ++count;
    changed.notify_all();
  }
  bool wait_for(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return count >= n; });
  }
  int now() {
    std::lock_guard lock(mutex);
    return count;
  }
};

// Whether the process has `signal` pending: held, and not taken by the watch yet.
bool pending(int signal) {
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, signal) == 1;
}

// Waits until the watch has taken `signal`; false after 10 s.
bool taken(int signal) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (pending(signal)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class OutsideClose : public testing::Test {
 protected:
  // The process's only thread holds the signals, as main does before starting any.
  static void SetUpTestSuite() { hold_close_signals(); }
};

// Each signal is one close request, and one only: the program is closing after the first.
TEST_F(OutsideClose, EachSignalMakesOneCloseRequest) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Requests requests;
    {
      OutsideCloseWatch watch([&] { requests.add(); });
      ASSERT_EQ(::kill(::getpid(), signal), 0);
      ASSERT_TRUE(requests.wait_for(1)) << "no close request within 10 s";
      for (int again : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::kill(::getpid(), again), 0);
        ASSERT_TRUE(taken(again)) << "signal " << again << " still pending after 10 s";
      }
    }
    EXPECT_EQ(requests.now(), 1);
  }
}

// Without a watch (start-up, or after a watch is gone) a signal ends the process as it would
// without the program's handling.
TEST_F(OutsideClose, WithoutAWatchASignalEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          {
            OutsideCloseWatch watch([] {});
          }
          ::kill(::getpid(), signal);
          std::this_thread::sleep_for(10s);
        },
        testing::KilledBySignal(signal), "");
  }
}

}  // namespace
}  // namespace velmora
