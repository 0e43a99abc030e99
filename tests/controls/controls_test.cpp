/*
 * These tests check the control panel's state: a fresh panel's pages and size, how a resize sets
 * the scale, closing while a recording runs, and teardown waiting for recordings. Each recording
 * is an async task that counts the samples it receives until its channel closes, then returns a
 * text or a RecordingError. The panel ends a recording by dropping its sender and waiting on the
 * future; failures reach only stderr.
 */
#include "controls/controls.hpp"

#include <gtest/gtest.h>

#include <future>

namespace velmora {
namespace {

class ControlsTest : public testing::Test {
 protected:
  // Each panel gets the fixture's message sender, shared state and frame stats, with its own
  // settings handle.
  Controls make(Settings settings = {}) {
    return Controls::create(channel.first, shared, make_settings_handle(std::move(settings)),
                            stats);
  }

  // A recording that counts what it receives until its channel is closed, then reports.
  static RecordingTask recording(bool fails = false) {
    auto [tx, rx] = make_channel<double>();
    auto task =
        std::async(std::launch::async, [rx = std::move(rx), fails]() mutable -> RecordingResult {
          int n = 0;
          // recv() fails once every sender is gone, so the task cannot finish while the panel
          // still holds its sender.
          while (rx.recv())
            ++n;
          // The message and path of a failed result make up the kUnsaved line the panel prints to
          // stderr.
          if (fails) return etw::err(RecordingError{"Disk full", "logs/log100.csv"});
          return "recorded " + std::to_string(n);
        });
    return RecordingTask{std::move(tx), std::move(task)};
  }

  std::pair<Sender<Message>, Receiver<Message>> channel = make_channel<Message>();
  etw::SharedStateHandle shared = etw::make_shared_state(etw::make_sys_log(), 0);
  FrameStatsHandle stats = make_frame_stats();
};

TEST_F(ControlsTest, AFreshPanelShowsTheMainPage) {
  Settings settings;
  settings.upper = 60.0;
  Controls controls = make(settings);
  EXPECT_EQ(controls.current_page, kMainPageIndex);
  EXPECT_EQ(controls.scale, 1.0F);
  EXPECT_EQ(controls.width, 240u);
  EXPECT_EQ(controls.height, 120u);
  EXPECT_TRUE(controls.tasks.empty());
  EXPECT_FALSE(controls.recording);
  EXPECT_EQ(controls.background, (ui::Color{0.0F, 0.0F, 0.0F, 0.25F}));

  const auto& syslog = std::get<SysLogPage>(controls.pages[kSysLogPageIndex]);
  EXPECT_EQ(syslog.sys_log, shared->sys_log);
  EXPECT_EQ(syslog.font_size, 10);
  const auto& main = std::get<MainPage>(controls.pages[kMainPageIndex]);
  EXPECT_EQ(main.stats, stats);
  EXPECT_EQ(main.font_size, 40);
  EXPECT_FALSE(main.recording);
  EXPECT_EQ(main.fps, 0.0);
  const auto& config = std::get<ConfigPage>(controls.pages[kConfigPageIndex]);
  EXPECT_EQ(config.upper_text, "60");
  EXPECT_EQ(config.lower_text, "None");
  EXPECT_EQ(config.shared, shared);
}

TEST_F(ControlsTest, AResizeSetsTheSizeAndScale) {
  const struct {
    uint32_t w, h;
    float scale;
  } cases[] = {{240, 120, 1.0F}, {480, 120, 1.0F}, {480, 360, 2.0F},
               {120, 120, 0.5F}, {0, 0, 0.0F},     {241, 120, 1.0F}};
  Controls controls = make();
  for (const auto& c : cases) {
    controls.update(msg::EventOccurred{ui::WindowResized{c.w, c.h}});
    EXPECT_EQ(controls.width, c.w);
    EXPECT_EQ(controls.height, c.h);
    EXPECT_EQ(controls.scale, c.scale) << c.w << " x " << c.h;
  }
}

constexpr const char* kUnsaved =
    "has failed to write a result file: \"logs/log100.csv\": Disk full\n";

// Only the console can still tell of a recording that could not save its values.
TEST_F(ControlsTest, ACloseRequestEndsTheOldestRecordingWithoutALogLine) {
  for (bool fails : {false, true}) {
    Controls controls = make();
    auto& main = std::get<MainPage>(controls.pages[kMainPageIndex]);
    main.recording = true;
    controls.recording = true;
    controls.tasks.push_back(recording(fails));
    // One sample is sent so the task has something to count; ok() shows its receiver is alive.
    ASSERT_TRUE(controls.tasks.back().samples.send(60.0).ok());
    const std::string log_before = etw::log_snapshot(*shared->sys_log);

    testing::internal::CaptureStderr();
    // The close request ends the oldest task and waits for it. A failure is printed to stderr
    // only, and the system log stays as it was.
    controls.update(msg::EventOccurred{ui::CloseRequested{}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), fails ? kUnsaved : "");
    EXPECT_FALSE(controls.recording);
    EXPECT_TRUE(main.recording);  // only the panel's own flag is cleared
    EXPECT_TRUE(controls.tasks.empty());
    EXPECT_EQ(etw::log_snapshot(*shared->sys_log), log_before);
  }
}

// Destroying the panel prints the teardown line, then waits for each held task in turn. Each
// success prints one completion line and each failure prints kUnsaved to stderr; in the third
// case, one of each.
TEST_F(ControlsTest, TeardownWaitsForEveryHeldRecording) {
  const struct {
    std::vector<bool> fails;
    std::string console;
    std::string errors;
  } cases[] = {
      {{}, "終了処理に入ります\n", ""},
      {{false}, "終了処理に入ります\na task successfully completed!\n", ""},
      {{true, false}, "終了処理に入ります\na task successfully completed!\n", kUnsaved},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      Controls controls = make();
      for (bool fails : c.fails)
        controls.tasks.push_back(recording(fails));
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
    EXPECT_EQ(errors, c.errors);
  }
}

// Only one teardown line appears for the two objects, so the moved-from panel prints nothing when
// it is destroyed.
TEST_F(ControlsTest, AMovedFromPanelTearsNothingDown) {
  testing::internal::CaptureStdout();
  {
    Controls first = make();
    Controls second = std::move(first);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "終了処理に入ります\n");
}

}  // namespace
}  // namespace velmora
