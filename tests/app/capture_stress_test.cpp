// The capture's shared state under load, on the system's own process queries: short-lived real
// processes present while the Config page lists and prunes them, the provider switches and the
// frame-time query reduces the records, all at once for a few seconds. Every thread must get
// through (a deadlock fails by the test's own time limit, with a line saying so), and afterwards
// nothing is lost: new processes are named and recorded, and ended ones leave every map.
//
// The processes are copies of this program started as `capture_stress_test --live-for MS`.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../support/crew.hpp"
#include "app/clock.hpp"
#include "app/loop/provider_switch.hpp"
#include "app/threads/query_ft.hpp"
#include "controls/pages/page_views.hpp"
#include "controls/prune.hpp"
#include "etw/capture.hpp"
#include "etw/session.hpp"
#include "fake_trace_api.hpp"

#ifndef _WIN32
extern char** environ;
#endif

namespace velmora {
namespace {

using namespace std::chrono;

std::filesystem::path g_self;  // this program, as started

// A copy of this program that lives for the given time, then ends with code 0.
class Child {
 public:
  explicit Child(int live_ms) {
    const std::string ms = std::to_string(live_ms);
#ifdef _WIN32
    std::wstring command =
        L"\"" + g_self.wstring() + L"\" --live-for " + std::wstring(ms.begin(), ms.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info))
      throw std::runtime_error("CreateProcessW failed: " + std::to_string(GetLastError()));
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
#else
    const std::string self = g_self.string();
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--live-for"),
                    const_cast<char*>(ms.c_str()), nullptr};
    pid_t pid = 0;
    if (int error = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ))
      throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(error));
    pid_ = static_cast<uint32_t>(pid);
#endif
  }
  ~Child() {
    wait_for_end();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  uint32_t pid() const {
    return pid_;
  }

  // Waits for the end (at most a minute, after which the child's own limit ends it anyway).
  bool wait_for_end() {
#ifdef _WIN32
    if (process_ == nullptr) return true;
    bool ended = WaitForSingleObject(process_, 60'000) == WAIT_OBJECT_0;
    CloseHandle(process_);
    process_ = nullptr;
    return ended;
#else
    if (reaped_) return true;
    for (int waited_ms = 0; waited_ms < 60'000; waited_ms += 5) {
      int status = 0;
      if (waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) != 0) return reaped_ = true;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
#endif
  }

 private:
  uint32_t pid_ = 0;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  bool reaped_ = false;
#endif
};

class CaptureStress : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(session.start(etw::Guid{}, etw::Provider::DXGKRNL).ok());
    testing::internal::GetCapturedStdout();
    std::unique_lock lock(shared->target_name->mutex);
    shared->target_name->value = g_self.filename().string();
  }

  void present(uint32_t pid) {
    const int64_t now_us = *unix_time_us();
    etw::EventRecord event =
        etw::make_event_record(pid, (now_us + etw::kEpochDifferenceUs) * 10, etw::guids::kDxgKrnl,
                               166, const_cast<etw::SharedState*>(shared.get()));
    etw::on_event_record(&event);
  }

  void build_config_page() {
    ui::Element<Message> tree = config_page_view(page, 1.0F, settings);
    (void)tree;
  }

  testing_support::ScopedFakeTrace fake;
  etw::SharedStateHandle shared = etw::make_shared_state(etw::make_sys_log(), 0);
  etw::TraceSession session{"CurrentSession", shared->sys_log};
  etw::Provider current = etw::Provider::DXGKRNL;
  etw::Locked<std::deque<double>> fps_queue;
  SettingsHandle settings = make_settings_handle(Settings{});
  ConfigPage page = new_config_page(std::nullopt, std::nullopt, shared);
};

TEST_F(CaptureStress, ShortLivedPresentersWhileThePageListsAndPrunesAndTheProviderSwitches) {
  constexpr auto kRun = seconds(4);
  std::mutex live_mutex;
  std::vector<uint32_t> live;  // the children now running, whose events are delivered
  std::atomic<int> started{0};
  std::atomic<int64_t> delivered{0};

  testing_support::Crew crew;
  crew.add("spawner", [&](const std::atomic<bool>& stop) {
    std::mt19937 random(7);
    std::deque<std::unique_ptr<Child>> running;
    while (!stop) {
      running.push_back(std::make_unique<Child>(std::uniform_int_distribution(100, 400)(random)));
      ++started;
      {
        std::lock_guard lock(live_mutex);
        live.push_back(running.back()->pid());
      }
      if (running.size() >= 4) {
        const uint32_t oldest = running.front()->pid();
        running.front()->wait_for_end();
        running.pop_front();
        std::lock_guard lock(live_mutex);
        std::erase(live, oldest);
      }
    }
  });
  crew.add("proc_trace", [&](const std::atomic<bool>& stop) {
    while (!stop) {
      std::vector<uint32_t> pids;
      {
        std::lock_guard lock(live_mutex);
        pids = live;
      }
      for (uint32_t pid : pids)
        present(pid);
      delivered += static_cast<int64_t>(pids.size());
      std::this_thread::sleep_for(milliseconds(2));
    }
  });
  crew.add("config page", [&](const std::atomic<bool>& stop) {
    while (!stop) {
      build_config_page();
      std::this_thread::sleep_for(milliseconds(5));
    }
  });
  crew.add("provider switch", [&](const std::atomic<bool>& stop) {
    const etw::Provider cycle[] = {etw::Provider::D3D9, etw::Provider::DXGI, etw::Provider::Default,
                                   etw::Provider::DXGKRNL};
    for (int i = 0; !stop; ++i) {
      switch_provider({session, current, *shared, fps_queue}, cycle[i % 4]);
      std::this_thread::sleep_for(milliseconds(50));
    }
  });
  crew.add("query_ft", [&](const std::atomic<bool>& stop) {
    while (!stop) {
      publish_frame_interval(query_frame_interval(*shared), fps_queue, [](double) {});
      std::this_thread::sleep_for(milliseconds(10));
    }
  });
  // At least twice as many children as run at once, so that ended ones were pruned while others
  // ran; on a loaded machine they take longer to start than the run lasts.
  constexpr int kLeastStarted = 8;
  constexpr auto kStartLimit = seconds(60);
  std::this_thread::sleep_for(kRun);
  const auto start_deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (started < kLeastStarted && std::chrono::steady_clock::now() < start_deadline)
    std::this_thread::sleep_for(milliseconds(10));
  crew.stop_and_join(seconds(60), "a deadlock");
  EXPECT_GE(started.load(), kLeastStarted)
      << "processes started within " << kStartLimit.count() << " s after the run";
  EXPECT_GT(delivered.load(), 0);

  // Afterwards: new processes are named on their first event and recorded from their second.
  std::vector<std::unique_ptr<Child>> last;
  for (int i = 0; i < 3; ++i)
    last.push_back(std::make_unique<Child>(3000));
  const std::string name = g_self.filename().string();
  for (auto& child : last) {
    present(child->pid());
    present(child->pid());
  }
  {
    std::shared_lock names(shared->process_names->mutex);
    std::lock_guard records(shared->process_records->mutex);
    for (auto& child : last) {
      auto named = shared->process_names->value.find(child->pid());
      ASSERT_NE(named, shared->process_names->value.end()) << child->pid() << " was not named";
      EXPECT_EQ(named->second.name, name);
      auto record = shared->process_records->value.find(child->pid());
      ASSERT_NE(record, shared->process_records->value.end()) << child->pid() << " has no record";
      EXPECT_EQ(record->second.events.size(), 1u);
    }
  }

  // Once they have ended, the page's prune leaves nothing of them behind.
  for (auto& child : last)
    ASSERT_TRUE(child->wait_for_end());
  build_config_page();
  for (auto& child : last) {
    EXPECT_FALSE(shared->process_names->value.contains(child->pid()));
    EXPECT_FALSE(shared->process_records->value.contains(child->pid()));
    EXPECT_FALSE(shared->process_locks->value.contains(child->pid()));
  }
  const std::string log = etw::log_snapshot(*shared->sys_log);
  for (auto& child : last)
    EXPECT_NE(log.find(std::to_string(child->pid()) + ": " + name + "が終了しています"),
              std::string::npos)
        << child->pid() << "'s end is not in the log:\n"
        << log;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--live-for") == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  velmora::g_self = std::filesystem::absolute(argv[0]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
