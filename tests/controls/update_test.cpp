// Controls::update, message by message and page by page: navigation, frame times, thresholds,
// the choices and their refusals while recording, saving, and recordings from the record button.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "../support/os_error_text.hpp"
#include "controls/controls.hpp"
#include "controls/quoted_text.hpp"
#include "infinity.hpp"
#include "settings/io_toml.hpp"
#include "work_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::result_files;

// A NaN frame time must give a NaN rate; same() below compares such values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class UpdateTest : public ::testing::Test {
 protected:
  // controls is declared after channel, shared and settings, so they are built before make() reads
  // them here; moving the member up would hand it unbuilt objects.
  UpdateTest() : controls(make()) {}

  // The controls get the sending half of the channel; the receiving half stays in the fixture, so
  // tests can see what was sent.
  Controls make() { return Controls::create(channel.first, shared, settings, make_frame_stats()); }

  // std::get throws if the slot at that index holds another page type.
  MainPage& main() { return std::get<MainPage>(controls.pages[kMainPageIndex]); }
  ConfigPage& config() { return std::get<ConfigPage>(controls.pages[kConfigPageIndex]); }
  // A copy taken under the shared lock, so it can be compared after later updates.
  Settings settings_now() {
    std::shared_lock lock(settings->mutex);
    return settings->value;
  }

  // The system-log text appended since the last call.
  std::string new_log() {
    // seen_ marks how much of the log earlier calls returned; only the rest is returned, and the
    // mark moves to the end.
    std::string all = etw::log_snapshot(*shared->sys_log);
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }

  // The page is set directly rather than through Back or Next, so a test can start on any page
  // without the effects of those messages.
  void show(uint32_t page) { controls.current_page = page; }

  testing::WorkDir dir;
  std::pair<Sender<Message>, Receiver<Message>> channel = make_channel<Message>();
  etw::SharedStateHandle shared = etw::make_shared_state(etw::make_sys_log(), 0);
  SettingsHandle settings = make_settings_handle({});
  Controls controls;

 private:
  size_t seen_ = 0;
};

// ---- pages ------------------------------------------------------------------------------

TEST_F(UpdateTest, BackAndNextMoveBetweenThePages) {
  // The pages run System log, Main, Config: Back on the first and Next on the last stay put, and
  // Close, Save and Toggle never change the page. Each case starts from its own page.
  const struct {
    uint32_t from;
    Message message;
    uint32_t to;
  } cases[] = {
      {kSysLogPageIndex, msg::Next{}, kMainPageIndex},
      {kSysLogPageIndex, msg::Back{}, kSysLogPageIndex},
      {kMainPageIndex, msg::Back{}, kSysLogPageIndex},
      {kMainPageIndex, msg::Next{}, kConfigPageIndex},
      {kConfigPageIndex, msg::Back{}, kMainPageIndex},
      {kConfigPageIndex, msg::Next{}, kConfigPageIndex},
      {kMainPageIndex, msg::Close{}, kMainPageIndex},
      {kConfigPageIndex, msg::Save{}, kConfigPageIndex},
      {kSysLogPageIndex, msg::Toggle{}, kSysLogPageIndex},
  };
  for (const auto& c : cases) {
    show(c.from);
    controls.update(c.message);
    EXPECT_EQ(controls.current_page, c.to) << debug_string(c.message) << " on page " << c.from;
  }
}

TEST_F(UpdateTest, TheBackgroundColourChangesOnEveryPage) {
  for (uint32_t page : {kSysLogPageIndex, kMainPageIndex, kConfigPageIndex}) {
    show(page);
    const ui::Color color{0.1F * static_cast<float>(page), 0.2F, 0.3F, 0.4F};
    controls.update(msg::BackgroundColorChanged{color});
    EXPECT_EQ(controls.background, color);
  }
}

// ---- frame times ------------------------------------------------------------------------

bool same(double a, double b) {
  // NaN is unequal to itself, so two NaNs count as the same here.
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The rate is 10'000'000 over the interval, so 166'667 gives about 60 and 250'000 gives 40. A rate
// above a set upper threshold becomes that threshold. A rate below the lower one is raised to it
// only when an upper one is also set, so 60 with 50 and 70 gives 50, and 40 gives 70. Zero and
// negative zero both give positive infinity, and NaN passes every threshold unchanged.
TEST_F(UpdateTest, AFrameTimeShowsTheClampedFrameRate) {
  const std::optional<double> none;
  const struct {
    double interval;
    std::optional<double> upper, lower;
    double fps;
  } cases[] = {
      {0.0, none, none, kInf},
      {-0.0, none, none, kInf},
      {166'667.0, none, none, 10'000'000.0 / 166'667.0},
      {166'667.0, 50.0, none, 50.0},
      {166'667.0, 100.0, 70.0, 70.0},
      {166'667.0, none, 70.0, 10'000'000.0 / 166'667.0},  // a lower one alone does nothing
      {250'000.0, 50.0, 70.0, 70.0},
      {166'667.0, 50.0, 70.0, 50.0},
      {0.0, 50.0, none, 50.0},
      {kNaN, none, none, kNaN},
      {kNaN, 50.0, 70.0, kNaN},
  };
  // There is no show() call because new controls start on the Main page, where frame times are
  // taken.
  for (const auto& c : cases) {
    {
      std::unique_lock lock(settings->mutex);
      settings->value.upper = c.upper;
      settings->value.lower = c.lower;
    }
    controls.update(msg::FrameTime{c.interval});
    EXPECT_TRUE(same(main().fps, c.fps)) << c.interval << " gave " << main().fps;
  }
  EXPECT_EQ(new_log(), "");
}

TEST_F(UpdateTest, AFrameTimeOffTheMainPageIsDropped) {
  for (uint32_t page : {kSysLogPageIndex, kConfigPageIndex}) {
    show(page);
    controls.update(msg::FrameTime{200'000.0});
    // fps keeps its starting value of 0.
    EXPECT_EQ(main().fps, 0.0);
  }
}

// ---- recordings from the record button ----------------------------------------------------

TEST_F(UpdateTest, TwoTogglesRecordTheMainPageValuesAndLogTheSummaryOnce) {
  show(kConfigPageIndex);
  // Choosing UTF-8N is why the file below has no byte-order mark.
  controls.update(msg::EncodeSelected{Encode::Utf8N});
  EXPECT_EQ(new_log(), "Encode: UTF-8Nを選択しました\n");
  controls.update(msg::Back{});

  // The first press starts one recording task and sets both the controls' flag and the Main page's
  // flag.
  controls.update(msg::Toggle{});
  EXPECT_TRUE(main().recording);
  EXPECT_TRUE(controls.recording);
  ASSERT_EQ(controls.tasks.size(), 1u);

  // 10'000'000 / 200'000 = 50.
  controls.update(msg::FrameTime{200'000.0});  // 50
  controls.update(msg::Next{});
  controls.update(msg::FrameTime{250'000.0});  // on Config: neither shown nor recorded
  EXPECT_EQ(main().fps, 50.0);
  controls.update(msg::Back{});
  controls.update(msg::FrameTime{160'000.0});  // 62.5
  controls.update(msg::FrameTime{0.0});        // infinite: shown, not recorded

  ::testing::internal::CaptureStdout();
  // The second press finishes the task: the file is written, and its quoted absolute path goes to
  // stdout.
  controls.update(msg::Toggle{});
  const std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_FALSE(main().recording);
  EXPECT_FALSE(controls.recording);
  EXPECT_TRUE(controls.tasks.empty());
  const auto files = result_files();
  ASSERT_EQ(files.size(), 1u);
  // Only 50 and 62.5 are in the file, because the value taken on Config and the infinite one were
  // left out.
  EXPECT_EQ(read_file(files[0]), "50.00,62.50,");
  EXPECT_EQ(console, quoted_text(fs::absolute(files[0]).string()) + "\n");
  // The average is (50 + 62.5) / 2 = 56.25, and with two sorted values P50 and P95 both take index
  // 1, which is 62.5. game.exe is not rated, so no rating line follows.
  EXPECT_EQ(new_log(),
            "ファイルへの書き出しを完了しました。\n"
            "Avg: 56.25, Min: 50.00, Max: 62.50\n"
            "P5: 50.00, P50: 62.50, P95: 62.50\n\n");
}

// On the other pages a press sets no flag and starts no task.
TEST_F(UpdateTest, TheRecordButtonWorksOnlyOnTheMainPage) {
  for (uint32_t page : {kSysLogPageIndex, kConfigPageIndex}) {
    show(page);
    controls.update(msg::Toggle{});
    EXPECT_FALSE(main().recording);
    EXPECT_FALSE(controls.recording);
    EXPECT_TRUE(controls.tasks.empty());
  }
}

// A close request finishes the task and clears the controls' flag, but leaves the Main page's flag
// set.
TEST_F(UpdateTest, ACloseRequestWritesTheRecordingWithoutALogLine) {
  controls.update(msg::Toggle{});
  controls.update(msg::FrameTime{200'000.0});
  // Discards the lines so far, so the check below sees only what the close wrote.
  new_log();

  ::testing::internal::CaptureStdout();
  controls.update(msg::EventOccurred{ui::CloseRequested{}});
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(controls.recording);
  EXPECT_TRUE(main().recording);
  EXPECT_TRUE(controls.tasks.empty());
  const auto files = result_files();
  ASSERT_EQ(files.size(), 1u);
  // The default encoding writes the byte-order mark before the values.
  EXPECT_EQ(read_file(files[0]),
            "\xEF\xBB\xBF"
            "50.00,");
  EXPECT_EQ(new_log(), "");

  // The next press only clears the Main page's flag: there is nothing left to stop.
  controls.update(msg::Toggle{});
  EXPECT_FALSE(main().recording);
  EXPECT_EQ(new_log(), "");
}

// The text with the seconds of a result file's name ("log1700000000.csv") as "log<s>.csv".
std::string without_seconds(std::string text) {
  // Each "log" followed by digits and ".csv" has its digits replaced, so
  // ".../logs/log1700000000.csv" becomes ".../logs/log<s>.csv"; the "log" of "logs" is passed over
  // because no digit follows it.
  for (size_t at = text.find("log"); at != std::string::npos; at = text.find("log", at + 1)) {
    const size_t digits = text.find_first_not_of("0123456789", at + 3);
    if (digits > at + 3 && text.compare(digits, 4, ".csv") == 0)
      text.replace(at + 3, digits - at - 3, "<s>");
  }
  return text;
}

// A recording whose values cannot be saved whole says so in the system log and on the console,
// with the path and the system's reason; what was written stays.
TEST_F(UpdateTest, ARecordingThatCannotBeSavedSaysWhereAndWhy) {
  // The expected path, quoted as the console prints it, with its seconds already in the
  // placeholder form.
  const std::string result = quoted_text((fs::absolute("logs") / "log<s>.csv").string());
  {
    SCOPED_TRACE("logs a plain file");
    // A plain file named logs keeps the folder from being made.
    testing::write_file("logs", "a plain file\n");
    controls.update(msg::Toggle{});
    controls.update(msg::FrameTime{200'000.0});
    ::testing::internal::CaptureStderr();
    controls.update(msg::Toggle{});
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(controls.recording);
    const std::string why = "Not a directory";
    // The system log carries the path and the system's reason, and stderr carries the same in
    // English.
    EXPECT_EQ(without_seconds(new_log()),
              "ファイルへの書き出しに失敗しました: " + result + ": " + why + "\n");
    EXPECT_EQ(without_seconds(console),
              "has failed to write a result file: " + result + ": " + why + "\n");
    EXPECT_EQ(read_file("logs"), "a plain file\n");
    fs::remove("logs");
  }
#ifndef _WIN32
  {
    SCOPED_TRACE("a write cut short by the file-size limit");
    // One hundred values of 50 make 600 bytes, written after the 3-byte mark of the default
    // encoding.
    controls.update(msg::Toggle{});
    std::string values;
    for (int i = 0; i < 100; ++i) {
      controls.update(msg::FrameTime{200'000.0});
      values += "50.00,";
    }
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ turns the over-limit write into an error instead of ending the process.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 300;  // more than the captured console line needs, less than the values
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    controls.update(msg::Toggle{});
    const std::string console = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    // The limit and the handler are restored before the checks below, so a failing check leaves
    // the process as it was.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ::signal(SIGXFSZ, old_handler);

    // An incomplete file gets its own wording in both the system log and stderr.
    EXPECT_EQ(without_seconds(new_log()),
              "ファイルへの書き出しが途中で失敗しました。不完全なファイルです: " + result +
                  ": File too large\n");
    EXPECT_EQ(without_seconds(console),
              "has written an incomplete result file: " + result + ": File too large\n");
    const auto files = result_files();
    ASSERT_EQ(files.size(), 1u);
    // The 300-byte limit holds the 3-byte mark and the first 297 bytes of values.
    EXPECT_EQ(read_file(files[0]), "\xEF\xBB\xBF" + values.substr(0, 297));
  }
#endif
}

// ---- thresholds ---------------------------------------------------------------------------

TEST_F(UpdateTest, ChangedInputTextIsKeptOnlyOnTheConfigPage) {
  // Off the Config page the edit is dropped, and the text keeps its starting "None".
  show(kMainPageIndex);
  controls.update(msg::InputChanged1{"12"});
  EXPECT_EQ(config().upper_text, "None");
  show(kConfigPageIndex);
  controls.update(msg::InputChanged1{"12"});
  controls.update(msg::InputChanged2{"3x"});
  // The text is kept as typed, even when it is not a number, and nothing is logged.
  EXPECT_EQ(config().upper_text, "12");
  EXPECT_EQ(config().lower_text, "3x");
  EXPECT_EQ(new_log(), "");
  show(kMainPageIndex);
  // A submit off the Config page leaves the threshold unset.
  controls.update(msg::InputSubmitted1{});
  EXPECT_EQ(settings_now().upper, std::nullopt);
}

// Zero, negative zero and the underflowing 1e-400 unset the threshold. Negative, NaN and
// negative-infinity numbers are refused, and the logged line shows the kept value. Text that is no
// number at all, such as surrounding spaces, "nan(1)" or a lone "+", changes nothing and logs
// nothing. Infinity is read in any letter case, and 1e400 overflows to it.
TEST_F(UpdateTest, ASubmittedThresholdTextSetsUnsetsOrKeepsTheThreshold) {
  const std::optional<double> before = 30.0;
  const std::optional<double> unset;
  const struct {
    const char* text;
    std::optional<double> after;
    const char* logged;  // the debug form in the line, or nullptr for no line
  } cases[] = {
      {"0", unset, "None"},
      {"-0", unset, "None"},
      {"-5", before, "Some(30.0)"},
      {"nan", before, "Some(30.0)"},
      {"-inf", before, "Some(30.0)"},
      {"", before, nullptr},
      {"abc", before, nullptr},
      {" 60", before, nullptr},
      {"60 ", before, nullptr},
      {"nan(1)", before, nullptr},
      {"+", before, nullptr},
      {"+60", 60.0, "Some(60.0)"},
      {"59.94", 59.94, "Some(59.94)"},
      {".5", 0.5, "Some(0.5)"},
      {"inf", kInf, "Some(inf)"},
      {"InFiNiTy", kInf, "Some(inf)"},
      {"1e400", kInf, "Some(inf)"},
      {"1e-400", unset, "None"},
      {"1e21", 1e21, "Some(1000000000000000000000.0)"},
  };
  show(kConfigPageIndex);
  for (bool upper : {true, false}) {
    for (const auto& c : cases) {
      {
        std::unique_lock lock(settings->mutex);
        // Both thresholds are reset before each case, so the one under test starts at 30 and the
        // other starts unset.
        settings->value.upper = upper ? before : std::nullopt;
        settings->value.lower = upper ? std::nullopt : before;
      }
      if (upper) {
        controls.update(msg::InputChanged1{c.text});
        controls.update(msg::InputSubmitted1{});
      } else {
        controls.update(msg::InputChanged2{c.text});
        controls.update(msg::InputSubmitted2{});
      }
      const Settings now = settings_now();
      const auto& changed = upper ? now.upper : now.lower;
      // The optionals are compared first by presence and then by value.
      EXPECT_TRUE(changed.has_value() == c.after.has_value() && (!changed || *changed == *c.after))
          << '"' << c.text << '"';
      EXPECT_EQ(upper ? now.lower : now.upper, std::nullopt) << "the other threshold stays";
      const std::string line = c.logged ? std::string(upper ? "上位閾値を" : "下位閾値を") +
                                              c.logged + "に設定しました\n"
                                        : "";
      EXPECT_EQ(new_log(), line) << '"' << c.text << '"';
    }
  }
}

// ---- choices and their refusals while recording -----------------------------------------

TEST_F(UpdateTest, ChoicesWhileRecordingWriteOnlyTheRefusal) {
  {
    // Process 4242 is listed as game.exe, so the program choice would be taken if the recording
    // did not refuse it.
    std::unique_lock lock(shared->process_names->mutex);
    shared->process_names->value[4242] = {"game.exe", 0};
  }
  show(kConfigPageIndex);
  // The flag is set directly, with no recording task behind it.
  controls.recording = true;
  const Settings before = settings_now();
  const struct {
    Message message;
    const char* line;
  } cases[] = {
      {msg::ProviderSelected{etw::Provider::DXGI}, "記録中はproviderを変更できません\n"},
      {msg::ProgramSelected{{4242, "game.exe"}}, "記録中は測定対象を変更できません\n"},
      {msg::EncodeSelected{Encode::Utf8N}, "記録中はencodeを変更できません\n"},
  };
  for (const auto& c : cases) {
    // Each refused choice logs only its refusal and leaves the settings as they were.
    controls.update(c.message);
    EXPECT_EQ(new_log(), c.line);
    EXPECT_EQ(settings_now(), before) << debug_string(c.message);
  }
  // Nothing was sent to the event loop, not even for the provider.
  EXPECT_FALSE(channel.second.try_recv().has_value());
  EXPECT_EQ(etw::log_snapshot(*shared->sys_log).find("を測定します"), std::string::npos);

  controls.update(msg::BackendSelected{Backend::Dx11});  // the back end is not refused
  EXPECT_EQ(new_log(), "API: dx11を選択しました\n");
  EXPECT_EQ(settings_now().api, Backend::Dx11);
}

TEST_F(UpdateTest, AProviderChoiceIsKeptAndSentToTheEventLoop) {
  show(kConfigPageIndex);
  // A provider choice keeps the old provider as the previous one, here the starting Default.
  controls.update(msg::ProviderSelected{etw::Provider::DXGI});
  EXPECT_EQ(settings_now().provider, etw::Provider::DXGI);
  EXPECT_EQ(settings_now().previous_provider, etw::Provider::Default);
  EXPECT_EQ(new_log(), "provider selected messageを送信しました\n");
  // The choice is forwarded on the channel given at creation.
  auto sent = channel.second.try_recv();
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(debug_string(*sent), "ProviderSelected(DXGI)");

  // With the receiving side gone the choice stays and nothing is written.
  auto [tx, rx] = make_channel<Message>();
  // This sender's receiver is dropped on the next line, so its send fails.
  controls.message_sender = tx;
  { auto gone = std::move(rx); }
  controls.update(msg::ProviderSelected{etw::Provider::D3D9});
  // The settings still take the new provider, and DXGI becomes the previous one; only the sent
  // line is missing.
  EXPECT_EQ(settings_now().provider, etw::Provider::D3D9);
  EXPECT_EQ(settings_now().previous_provider, etw::Provider::DXGI);
  EXPECT_EQ(new_log(), "");
}

TEST_F(UpdateTest, AChosenProgramBecomesTheTarget) {
  {
    std::unique_lock lock(shared->process_names->mutex);
    // The chosen id must be among the known processes for the choice to be taken.
    shared->process_names->value[4242] = {"game.exe", 0};
  }
  show(kConfigPageIndex);
  controls.update(msg::ProgramSelected{{4242, "game.exe"}});
  EXPECT_EQ(settings_now().target_program, (TargetProgram{4242, "game.exe"}));
  EXPECT_EQ(shared->target_name->value, "game.exe");
  EXPECT_EQ(new_log(), "game.exeを測定します\n");
}

TEST_F(UpdateTest, AProgramThatHasGoneLeavesTheTargetNameAndLogsNothing) {
  {
    std::unique_lock lock(shared->target_name->mutex);
    shared->target_name->value = "old.exe";
  }
  show(kConfigPageIndex);
  // Process 4242 is not listed, so the target falls back to id 0 named None.
  controls.update(msg::ProgramSelected{{4242, "game.exe"}});
  EXPECT_EQ(settings_now().target_program, (TargetProgram{0, "None"}));
  EXPECT_EQ(shared->target_name->value, "old.exe");
  EXPECT_EQ(new_log(), "");
}

// Every choice and every Save on the System log and Main pages is dropped, leaving no setting
// change, no log line and no settings file.
TEST_F(UpdateTest, ChoicesOffTheConfigPageChangeNothing) {
  const Settings before = settings_now();
  for (uint32_t page : {kSysLogPageIndex, kMainPageIndex}) {
    show(page);
    controls.update(msg::ProviderSelected{etw::Provider::DXGI});
    controls.update(msg::ProgramSelected{{1, "a.exe"}});
    controls.update(msg::BackendSelected{Backend::Vulkan});
    controls.update(msg::EncodeSelected{Encode::Utf8N});
    controls.update(msg::Save{});
  }
  EXPECT_EQ(settings_now(), before);
  EXPECT_EQ(new_log(), "");
  EXPECT_FALSE(fs::exists("config.toml"));
}

// ---- saving -------------------------------------------------------------------------------

TEST_F(UpdateTest, SaveWritesTheSettingsFile) {
  show(kConfigPageIndex);
  // The threshold is submitted first, so the file holds a value that differs from the defaults.
  controls.update(msg::InputChanged1{"144"});
  controls.update(msg::InputSubmitted1{});
  new_log();
  controls.update(msg::Save{});
  EXPECT_EQ(new_log(), "設定を記録しました\n");
  // The file matches config_text for the default settings with only the upper threshold at 144.
  EXPECT_EQ(read_file("config.toml"), config_text({.upper = 144.0}));
}

TEST_F(UpdateTest, ASaveIntoAReadOnlyFileLogsTheFailureAndLeavesTheFile) {
  const std::string old_text = "provider = \"dxgi\"\n";
  testing::write_file("config.toml", old_text);
  // Read-only permission makes the save fail.
  std::filesystem::permissions("config.toml", std::filesystem::perms(0444));
  show(kConfigPageIndex);
  controls.update(msg::Save{});
  // The failure line ends with the system's text for the denied access.
  EXPECT_EQ(new_log(), "設定の記録に失敗しました: " +
                           testing_support::os_error_text(EACCES, 5 /* access denied */) + "\n");
  EXPECT_EQ(read_file("config.toml"), old_text);
}

}  // namespace
}  // namespace velmora
