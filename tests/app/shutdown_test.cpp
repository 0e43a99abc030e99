/*
 * Exercises shutdown against the fake trace system, each test in its own temporary working
 * directory. start() opens a session and a consumer, then spawns three workers. run() calls
 * shutdown while capturing the console and counts calls to the layer-clearing callback. The tests
 * compare the console text exactly and look for the system log's lines after the "--" marker
 * written by start(). They also check the stop flag, the emptied thread slots, the control flow
 * and the last provider call the fake saw.
 */
#include "app/close/shutdown.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fake_trace_api.hpp"
#include "scene/layers/mesh_workers.hpp"

namespace velmora {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the shutdown in a fresh working directory, so "syslog.txt" lands there.
class Shutdown : public testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep concurrent runs and separate tests from sharing a directory.
    dir = std::filesystem::temp_directory_path() /
          ("velmora_shutdown_" + std::to_string(::getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    // The old directory is restored before removal, so the directory being removed is never the
    // current one.
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }

  // A started session and an open consumer on the fake trace system, and three workers that
  // end the way the real ones do: on the stop flag, on Close, on the stop flag.
  Services fresh_services() {
    // The receiver waits in rx until start() hands it to the send_back worker, while the sender
    // goes into Services, through which shutdown sends its Close.
    auto [tx, receiver] = make_channel<Message>();
    rx.emplace(std::move(receiver));
    auto shared = etw::make_shared_state(etw::make_sys_log(), 0);
    return Services{shared,  make_fps_queue(), shared->sys_log, make_stop_flag(),      tx, {},
                    nullptr, nullptr,          std::nullopt,    etw::Provider::DXGKRNL};
  }

  void start(bool query_ft_throws = false) {
    // Output from starting the session and the consumer is captured and thrown away, so run()
    // returns only the shutdown's console text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    s.session = std::make_unique<etw::TraceSession>("CurrentSession", s.sys_log);
    ASSERT_TRUE(s.session->start(etw::Guid{}, s.current_provider).ok());
    s.logger = std::make_unique<etw::TraceLogger>(s.sys_log);
    auto opened = s.logger->open(s.shared, "CurrentSession");
    ASSERT_TRUE(opened.ok());
    s.proc_trace_thread.emplace(std::move(opened.value()));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    auto stop = s.stop_flag;
    // Spins until the stop flag is raised.
    s.worker_threads[0].emplace(ThreadHandle::spawn("timer", [stop] {
      while (!stop->load())
        std::this_thread::yield();
    }));
    s.worker_threads[1].emplace(ThreadHandle::spawn(
        "send_back", [rx = std::make_shared<Receiver<Message>>(std::move(*rx))] {
          while (auto m = rx->recv()) {
            if (std::holds_alternative<msg::Close>(*m)) break;
          }
        }));
    s.worker_threads[2].emplace(ThreadHandle::spawn("query_ft", [stop, query_ft_throws] {
      while (!stop->load())
        std::this_thread::yield();
      // Thrown only after the stop flag is raised, so the thread ends but joining it reports a
      // failure.
      if (query_ft_throws) throw std::runtime_error("lost");
    }));
    // Marks where syslog_tail starts, so the startup's lines stay out of the checks.
    etw::log_line(*s.sys_log, "--");
  }

  std::string run(const std::function<void()>& clear_layers = {}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Each call of the layer-clearing callback is counted, and every test expects exactly one.
    shutdown(s, flow, [this, &clear_layers] {
      ++layers_cleared;
      if (clear_layers) clear_layers();
    });
    // Standard error is discarded; only standard output goes back to the test.
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }
  std::string syslog_tail() {
    const std::string text = read_file("syslog.txt");
    // Adding three skips the marker and its line feed.
    return text.substr(text.find("--\n") + 3);
  }

  // Declared before s, so the fake is in place when fresh_services builds s, and it is destroyed
  // after s.
  testing_support::ScopedFakeTrace fake;
  // Must come before s: members are initialised in declaration order, and fresh_services fills rx.
  std::optional<Receiver<Message>> rx;
  Services s = fresh_services();
  ControlFlow flow = ControlFlow::Wait;
  int layers_cleared = 0;
  std::filesystem::path dir, old_dir;
};

TEST_F(Shutdown, ANormalCloseReportsEveryStepInOrder) {
  start();
  EXPECT_EQ(run(),
            "closing!\n"
            "has successfully sent a close message.\n"
            "timer thread has been closed!\n"
            "send_back thread has been closed!\n"
            "query_ft thread has been closed!\n"
            "pass8: has successfully disabled a provider.\n"
            "pass9: closed a trace.\n"
            "pass10\n"
            "proctrace thread has been closed!\n");
  const std::string log = syslog_tail();
  const char* expected[] = {
      "終了メッセージを送信しました。",          "timerスレッドを正常に終了しました。",
      "send_backスレッドを正常に終了しました。", "query_ftスレッドを正常に終了しました。",
      "pass8: providerを正常に無効にしました。", "pass9: traceを正常に終了しました。",
      "pass10: etwを正常に終了しました。",       "proctraceスレッドを正常に終了しました。",
  };
  // Each line is searched for from where the previous one was found, so the lines must appear in
  // this order, though other lines may fall between them.
  size_t at = 0;
  for (const char* line : expected) {
    const size_t found = log.find(std::string(line) + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << log;
    at = found;
  }
  EXPECT_TRUE(log.ends_with("proctraceスレッドを正常に終了しました。\n"));
  EXPECT_EQ(flow, ControlFlow::Exit);
  EXPECT_EQ(layers_cleared, 1);
  EXPECT_TRUE(s.stop_flag->load());
  for (const auto& slot : s.worker_threads)
    EXPECT_FALSE(slot.has_value());
  EXPECT_FALSE(s.proc_trace_thread.has_value());
  // The provider disabled at the end is the one the session had.
  ASSERT_FALSE(fake.state().calls.empty());
  // Control code 0 in the fake's last recorded call, checked together with the kDxgKrnl provider
  // that fresh_services gave the session.
  EXPECT_EQ(fake.state().calls.back().control_code, 0u);
  EXPECT_TRUE(fake.state().calls.back().provider == etw::guids::kDxgKrnl);
}

// The mesh layer's workers report their ends into the system log when the layers are cleared;
// the file is written after that, so it holds their lines last.
TEST_F(Shutdown, TheFileHoldsTheLinesOfTheLayersDrop) {
  start();
  // The mesh workers write into the test's system log, so their end lines land in the same file.
  std::unique_ptr<MeshWorkers> mesh = start_mesh_workers(s.sys_log).workers;
  // Dropping them inside the callback places their lines between the proctrace line and the final
  // completion line.
  run([&mesh] { mesh.reset(); });
  EXPECT_TRUE(
      syslog_tail().ends_with("proctraceスレッドを正常に終了しました。\n"
                              "catmull スレッドを正常に終了しました。\n"
                              "integrate スレッドを正常に終了しました。\n"
                              "create_mesh スレッドを正常に終了しました。\n"
                              "終了処理を完了しました。\n"))
      << syslog_tail();
}

TEST_F(Shutdown, FailuresAreReportedAndTheSequenceGoesOn) {
  start(/*query_ft_throws=*/true);
  // The fake returns these statuses for disabling and closing; the log is expected to show them as
  // ErrorAccessDenied and ERROR: 1223.
  fake.state().disable_status = 5;
  fake.state().close_status = 1223;
  // The receiver is gone: send_back already ended.
  ASSERT_TRUE(s.close_sender.send(msg::Close{}).ok());
  ASSERT_TRUE(s.worker_threads[1]->join().ok());
  // With this slot emptied, the expected console text has no send_back line.
  s.worker_threads[1].reset();

  const std::string console = run();
  EXPECT_EQ(console,
            "closing!\n"
            "has failed to send a close message!\n"
            "timer thread has been closed!\n"
            "couldn't join on query_ft thread!\n"
            "has failed to disable a provider.\n"
            "has failed to close a trace.\n"
            "pass10\n"
            "proctrace thread has been closed!\n");
  const std::string log = syslog_tail();
  for (const char* line : {
           "終了メッセージ送信に失敗しました。(sending on a disconnected channel)\n",
           "query_ftスレッドの同期に失敗しました。\n",
           "providerの無効に失敗しました。(ErrorAccessDenied)\n",
           "traceの終了に失敗しました。(ERROR: 1223)\n",
           "pass10: etwを正常に終了しました。\n",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
  }
  // The layers are still cleared exactly once despite every failure above.
  EXPECT_EQ(layers_cleared, 1);
}

}  // namespace
}  // namespace velmora
