// The Config page: the prune of ended processes through the process seam (a fake table and the
// platform's own, with real children), and the page's lists, inputs and text sizes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "controls/pages/page_views.hpp"
#include "controls/prune.hpp"
#include "etw/capture.hpp"
#include "etw/provider.hpp"
#include "etw/sys.hpp"
#include "recording_frame.hpp"

// Declared for posix_spawn, so the children get the test's environment.
extern char** environ;

namespace velmora {
namespace {

using testing::RecordingFrame;

// A process table whose processes answer with a fixed exit code; missing ids cannot be opened,
// and querying a null handle fails as the system's call does.
class FakeExitCodes {
 public:
  // current_ points the static callbacks at this instance, and the API that was installed before
  // is kept so the destructor can put it back. Two instances must not be alive at once, because
  // the destructor sets current_ to null rather than back to an outer instance.
  explicit FakeExitCodes(std::map<uint32_t, uint32_t> codes) : codes_(std::move(codes)) {
    current_ = this;
    previous_ = etw::sys::set_process_api(&kApi);
  }
  ~FakeExitCodes() {
    etw::sys::set_process_api(previous_);
    current_ = nullptr;
  }
  // Copying is deleted because the callbacks reach the object through current_, and the installed
  // table belongs to one instance.
  FakeExitCodes(const FakeExitCodes&) = delete;
  FakeExitCodes& operator=(const FakeExitCodes&) = delete;

  // open_handles counts handles opened and not yet closed, so 0 shows each handle was closed;
  // opens counts every open attempt, refused ones included, so 0 shows no process was queried at
  // all.
  int open_handles() const { return open_; }
  int opens() const { return opens_; }
  void set(uint32_t pid, uint32_t code) { codes_[pid] = code; }

 private:
  // A handle is given only for the limited-information access right and a known pid. The handle is
  // the address of that pid's code inside codes_, so exit_code reads the code as it is now,
  // including later changes made through set; std::map keeps element addresses stable when other
  // keys are inserted.
  static etw::sys::ProcessHandle open(uint32_t access, int, uint32_t pid) {
    ++current_->opens_;
    if (access != etw::sys::kProcessQueryLimitedInformation || !current_->codes_.contains(pid))
      return nullptr;
    ++current_->open_;
    return &current_->codes_.at(pid);
  }
  // It always reports zero characters, so naming any process through this table fails; the naming
  // test relies on this.
  static uint32_t image(etw::sys::ProcessHandle, char*, uint32_t) { return 0; }
  static int exit_code(etw::sys::ProcessHandle process, uint32_t* code) {
    // As with the system's call, a null handle gives 0 and leaves code untouched, and a valid one
    // gives 1.
    if (process == nullptr) return 0;
    *code = *static_cast<uint32_t*>(process);
    return 1;
  }
  static int close(etw::sys::ProcessHandle) {
    --current_->open_;
    return 1;
  }
  // The fixed error 6 is what appears at the end of the naming-failure line.
  static uint32_t last_error() { return 6; }

  static constexpr etw::sys::ProcessApi kApi{open, image, exit_code, close, last_error};
  // This is static because the callbacks are plain functions with no context argument, so they
  // find their instance only through this pointer.
  static inline FakeExitCodes* current_ = nullptr;
  std::map<uint32_t, uint32_t> codes_;
  const etw::sys::ProcessApi* previous_;
  int open_ = 0;
  int opens_ = 0;
};

// Each test gets shared capture state with its own system log, default settings, and a Config page
// built with no upper or lower value.
class ConfigPageTest : public ::testing::Test {
 protected:
  // A process the capture has named: its name, its lock and a record.
  void name_process(uint32_t pid, const std::string& name) {
    shared->process_names->value[pid] = {name, 1};
    // A default lock entry is enough: the prune skips pids that have a name but no lock, as the
    // lock test shows.
    shared->process_locks->value[pid];
    shared->process_records->value[pid].image_name = name;
  }
  std::string log() { return etw::log_snapshot(*shared->sys_log); }
  // This is false only when all three maps have dropped the pid, so known(pid) false means the
  // prune removed every entry.
  bool known(uint32_t pid) {
    return shared->process_names->value.contains(pid) ||
           shared->process_locks->value.contains(pid) ||
           shared->process_records->value.contains(pid);
  }
  // Building the view also prunes ended processes, as the log lines in the first test show. The
  // tree is laid out at 240 x 120, the size the panel starts at.
  RecordingFrame run_view(float scale = 1.0F) {
    ui::Element<Message> tree = config_page_view(page, scale, settings);
    RecordingFrame frame;
    testing::run_tree(tree, testing::shared_context(), {240.0F, 120.0F}, frame);
    return frame;
  }

  etw::SharedStateHandle shared = etw::make_shared_state(etw::make_sys_log(), 0);
  SettingsHandle settings = make_settings_handle({});
  ConfigPage page = new_config_page(std::nullopt, std::nullopt, shared);
};

// Pid 100 still runs and pid 200 ended with code 1. The exit code line comes before the line
// announcing the ending, and pick list 1, the program list, keeps only "pid name" entries for the
// processes left.
TEST_F(ConfigPageTest, EndedProcessesLeaveAllThreeMapsAndTheList) {
  FakeExitCodes codes({{100, etw::sys::kStillActive}, {200, 1}});
  name_process(100, "game.exe");
  name_process(200, "old.exe");
  const RecordingFrame frame = run_view();
  EXPECT_EQ(log(), "exitcode 1\n200: old.exeが終了しています\n");
  EXPECT_TRUE(known(100));
  EXPECT_FALSE(known(200));
  EXPECT_EQ(page.exited_pids, std::vector<uint32_t>{200});
  EXPECT_EQ(codes.open_handles(), 0);
  ASSERT_EQ(frame.pick_lists.size(), 3u);
  EXPECT_EQ(frame.pick_lists[1].labels, std::vector<std::string>{"100 game.exe"});
}

// With an empty table the open fails, the exit code query on the null handle fails, and the
// process is treated as ended with code 0.
TEST_F(ConfigPageTest, AProcessThatCannotBeOpenedCountsAsEndedWithZero) {
  FakeExitCodes codes({});
  name_process(300, "gone.exe");
  prune_exited_processes(page);
  EXPECT_EQ(log(), "exitcode 0\n300: gone.exeが終了しています\n");
  EXPECT_FALSE(known(300));
}

// The test does not fix the order of exited_pids, so the expected text is built in whatever order
// the page recorded. It shows that both exit codes are logged before either removal line, and that
// the removal lines follow that same order.
TEST_F(ConfigPageTest, AllExitCodesAreLoggedBeforeTheRemovals) {
  FakeExitCodes codes({{1, 3}, {2, 4}});
  name_process(1, "a.exe");
  name_process(2, "b.exe");
  prune_exited_processes(page);
  const std::string text = log();
  ASSERT_EQ(page.exited_pids.size(), 2u);
  const std::string first = std::to_string(page.exited_pids[0]);
  const std::string second = std::to_string(page.exited_pids[1]);
  const auto name = [](const std::string& pid) { return pid == "1" ? "a.exe" : "b.exe"; };
  const auto code = [](const std::string& pid) { return pid == "1" ? "3" : "4"; };
  EXPECT_EQ(text, "exitcode " + std::string(code(first)) + "\nexitcode " + code(second) + "\n" +
                      first + ": " + name(first) + "が終了しています\n" + second + ": " +
                      name(second) + "が終了しています\n");
}

// With no named processes, nothing is opened and nothing is logged. The selection shows the
// default settings target, which formats as pid 0 with an empty name: "0 ".
TEST_F(ConfigPageTest, AnEmptyMapLogsNothingAndTheFieldShowsTheSettingsTarget) {
  FakeExitCodes codes({});
  const RecordingFrame frame = run_view();
  EXPECT_EQ(log(), "");
  EXPECT_EQ(codes.opens(), 0);
  ASSERT_EQ(frame.pick_lists.size(), 3u);
  EXPECT_TRUE(frame.pick_lists[1].labels.empty());
  EXPECT_EQ(frame.pick_lists[1].selected, "0 ");
}

// A name without a lock is not examined, and the name stays in its map.
TEST_F(ConfigPageTest, AProcessWithoutItsLockIsNotExamined) {
  FakeExitCodes codes({});
  shared->process_names->value[400] = {"new.exe", 1};
  prune_exited_processes(page);
  EXPECT_EQ(codes.opens(), 0);
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(shared->process_names->value.contains(400));
}

// Naming fails for every process here (the table has no image paths): the failure is logged
// once while the process runs, and once more for a new process under its id after the prune has
// found the first one ended.
TEST_F(ConfigPageTest, AFailedNamingIsLoggedAgainOnlyAfterItsProcessEnded) {
  FakeExitCodes codes({{700, etw::sys::kStillActive}});
  // present feeds one capture event for pid 700 through the event callback, with the shared state
  // as its context. Fifty such events plus a prune in between leave a single failure line, so a
  // failed naming is logged only once while the process runs.
  const auto present = [&] {
    etw::EventRecord event = etw::make_event_record(700, 0, etw::guids::kDxgKrnl, 166,
                                                    const_cast<etw::SharedState*>(shared.get()));
    etw::on_event_record(&event);
  };
  const std::string line = "QueryProcessName 失敗しました: 6\n";
  for (int i = 0; i < 50; ++i)
    present();
  prune_exited_processes(page);
  present();
  EXPECT_EQ(log(), line);

  // The unnamed process now reports that it ended, yet the log does not change.
  codes.set(700, 1);
  prune_exited_processes(page);
  EXPECT_EQ(log(), line) << "an unnamed process leaves no line when it ends";
  // After that prune the earlier failure is forgotten, so a new process under id 700 logs the
  // failure exactly once more.
  codes.set(700, etw::sys::kStillActive);  // a new process under the same id
  for (int i = 0; i < 50; ++i)
    present();
  EXPECT_EQ(log(), line + line);
  EXPECT_EQ(codes.open_handles(), 0);
}

// The target pid is pruned, since the empty table reports it ended, and it leaves the list. The
// selection still shows the target held in the settings.
TEST_F(ConfigPageTest, APrunedTargetStaysSelected) {
  FakeExitCodes codes({});
  name_process(500, "game.exe");
  settings->value.target_program = {500, "game.exe"};
  const RecordingFrame frame = run_view();
  EXPECT_TRUE(frame.pick_lists.at(1).labels.empty());
  EXPECT_EQ(frame.pick_lists[1].selected, "500 game.exe");
}

// The system gives an ended process's id to a new one, which the capture names while it runs:
// the builds after the prune keep it, and the list of ended ids holds only the last build's.
TEST_F(ConfigPageTest, AnIdPrunedOnceAndNamedAgainWhileItRunsStays) {
  {
    // The inner scope ends before running is created, so the two tables are never installed at the
    // same time.
    FakeExitCodes ended(std::map<uint32_t, uint32_t>{{200, 1}});
    name_process(200, "old.exe");
    run_view();
    ASSERT_FALSE(known(200));
  }
  FakeExitCodes running(std::map<uint32_t, uint32_t>{{200, etw::sys::kStillActive}});
  name_process(200, "new.exe");
  // Two builds show that a later build does not prune the renamed pid again, and that exited_pids
  // is reset each build instead of keeping the earlier ending.
  for (int build = 1; build <= 2; ++build) {
    SCOPED_TRACE(build);
    const RecordingFrame frame = run_view();
    EXPECT_TRUE(known(200));
    EXPECT_TRUE(page.exited_pids.empty());
    ASSERT_EQ(frame.pick_lists.size(), 3u);
    EXPECT_EQ(frame.pick_lists[1].labels, std::vector<std::string>{"200 new.exe"});
  }
  EXPECT_EQ(log(), "exitcode 1\n200: old.exeが終了しています\n");
}

#ifndef _WIN32
// The platform's own process queries, with real children: one still running, one that ended
// with 1 and was reaped (its id no longer opens).
TEST_F(ConfigPageTest, RealChildrenRunningStaysEndedGoes) {
  // posix_spawn takes argv[0] as a path and needs a null-terminated argv, which is added here; if
  // the spawn fails, a test failure is recorded and pid 0 is returned.
  const auto spawn = [](std::vector<const char*> argv) {
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(
        posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ), 0);
    return pid;
  };
  const pid_t running = spawn({"/bin/sleep", "30"});
  const pid_t ended = spawn({"/bin/sh", "-c", "exit 1"});
  int status = 0;
  // The ended child is reaped before the prune, so its id no longer opens. The platform query then
  // reports it ended with code 0, not its real status 1.
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  ASSERT_EQ(WEXITSTATUS(status), 1);
  name_process(static_cast<uint32_t>(running), "sleep");
  name_process(static_cast<uint32_t>(ended), "sh");

  prune_exited_processes(page);
  EXPECT_TRUE(known(static_cast<uint32_t>(running)));
  EXPECT_FALSE(known(static_cast<uint32_t>(ended)));
  EXPECT_EQ(log(), "exitcode 0\n" + std::to_string(ended) + ": shが終了しています\n");

  // The running child is stopped and reaped so that it does not outlive the test.
  kill(running, SIGTERM);
  waitpid(running, &status, 0);
}
#endif

// Text size is 10 times the scale, held to the range 0 to 65535. For example 2.5 gives 25, 10000
// gives 100000 and saturates to 65535, and negative or NaN scales give 0.
TEST_F(ConfigPageTest, TextSizeFollowsTheScaleWithSaturation) {
  FakeExitCodes codes({});
  const struct {
    float scale;
    float size;
  } cases[] = {{1.0F, 10},
               {2.5F, 25},
               {0.0F, 0},
               {-1.0F, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {10000.0F, 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const RecordingFrame frame = run_view(c.scale);
    // Each label, pick list, input and both buttons use the same size.
    for (const char* label : {"Provider: ", "Program: ", "Encode: ", "上位閾値: ", "下位閾値: "}) {
      EXPECT_EQ(frame.text_of(label).size, c.size) << label;
    }
    for (const auto& list : frame.pick_lists)
      EXPECT_EQ(list.size, c.size);
    for (const auto& input : frame.inputs)
      EXPECT_EQ(input.size, c.size);
    EXPECT_EQ(frame.text_of("Main").size, c.size);
    EXPECT_EQ(frame.text_of("Save").size, c.size);
  }
}

TEST_F(ConfigPageTest, ListsAndInputsShowTheSettings) {
  FakeExitCodes codes({});
  settings->value.provider = etw::Provider::DXGI;
  settings->value.encode = Encode::Utf8N;
  // The page is rebuilt because the input texts come from the numbers given to new_config_page:
  // 60.0 shows as "60" and 12.5 as "12.5".
  page = new_config_page(60.0, 12.5, shared);
  const RecordingFrame frame = run_view();
  ASSERT_EQ(frame.pick_lists.size(), 3u);
  EXPECT_EQ(frame.pick_lists[0].labels,
            (std::vector<std::string>{"d3d9", "dxgkrnl", "dxgi", "default"}));
  EXPECT_EQ(frame.pick_lists[0].selected, "dxgi");
  EXPECT_EQ(frame.pick_lists[2].labels, (std::vector<std::string>{"UTF-8", "UTF-8N"}));
  EXPECT_EQ(frame.pick_lists[2].selected, "UTF-8N");
  ASSERT_EQ(frame.inputs.size(), 2u);
  EXPECT_EQ(frame.inputs[0].value, "60");
  EXPECT_EQ(frame.inputs[1].value, "12.5");
  EXPECT_EQ(frame.inputs[0].placeholder, "数値を入力して下さい");
  // The inputs share the row's leftover width; "Save" sits at the bottom right.
  EXPECT_FLOAT_EQ(frame.inputs[0].bounds.width, frame.inputs[1].bounds.width);
  // Button 1 is Save; its right and bottom edges meet the 240 x 120 bounds.
  const auto& save = frame.buttons.at(1).bounds;
  EXPECT_FLOAT_EQ(save.x + save.width, 240.0F);
  EXPECT_FLOAT_EQ(save.y + save.height, 120.0F);
}

}  // namespace
}  // namespace velmora
