// Recordings and their result files: what is written, what is returned, and what the failures
// leave behind and say.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../support/meeting_point.hpp"
#include "../support/os_error_text.hpp"
#ifndef _WIN32
#include "../support/permission_bits.hpp"
#endif
#include "controls/quoted_text.hpp"
#include "controls/recording.hpp"
#include "controls/result_file.hpp"
#include "infinity.hpp"
#include "work_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::result_files;

const std::string kMark = "\xEF\xBB\xBF";

// Runs a recording to its end on this thread: the values are sent, then the channel closes.
RecordingResult record(const std::vector<double>& values, const RatingText& rating,
                       const std::string& target, bool without_bom) {
  auto [tx, rx] = make_channel<double>();
  for (double v : values)
    EXPECT_TRUE(tx.send(v).ok());
  tx.close();
  return write_result_log(std::move(rx), rating, target, without_bom);
}

std::string rating_of(const RatingText& rating) {
  std::lock_guard lock(rating->mutex);
  return rating->value;
}

class RecordingTest : public ::testing::Test {
 protected:
  testing::WorkDir dir;
  RatingText rating = make_rating_text();
};

TEST_F(RecordingTest, ThreeValuesGiveTheFileAndTheSummary) {
  const std::string summary =
      "ファイルへの書き出しを完了しました。\n"
      "Avg: 60.25, Min: 59.50, Max: 61.25\n"
      "P5: 59.50, P50: 60.00, P95: 61.25\n";
  const struct {
    bool without_bom;
    const char* target;
    size_t size;
    std::string text;
    const char* rating;
  } cases[] = {
      {false, "game.exe", 21, summary, ""},
      {true, "game.exe", 18, summary, ""},
      {false, "GundamOnline.exe", 21, summary + "評価: Awesome", "Awesome"},
      {false, "gundamonline.exe", 21, summary, ""},
  };
  for (const auto& c : cases) {
    RatingText rating = make_rating_text();
    ::testing::internal::CaptureStdout();
    auto result = record({60.0, 59.5, 61.25}, rating, c.target, c.without_bom);
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result.value(), c.text);
    EXPECT_EQ(rating_of(rating), c.rating);

    const auto files = result_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::file_size(files[0]), c.size);
    EXPECT_EQ(read_file(files[0]), (c.without_bom ? "" : kMark) + "60.00,59.50,61.25,");
    EXPECT_EQ(console, quoted_text(fs::absolute(files[0]).string()) + "\n");
    fs::remove_all("logs");
  }
}

// The console line is the path in its quoted form, whatever the folder's name holds (Windows
// takes none of these characters in a name).
#ifndef _WIN32
TEST_F(RecordingTest, TheConsoleQuotesThePathsBackslashesQuotesAndControlCharacters) {
  ASSERT_EQ(dir.path().string().find_first_of("\\\"\t"), std::string::npos);
  const fs::path odd = dir.path() / "back\\slash \"quoted\"\ttab";
  fs::create_directory(odd);
  fs::current_path(odd);
  ::testing::internal::CaptureStdout();
  auto result = record({60.0}, rating, "game.exe", false);
  const std::string console = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result.ok()) << result.error().text;
  const auto files = result_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(console, "\"" + dir.path().string() + R"(/back\\slash \"quoted\"\ttab/logs/)" +
                         files[0].filename().string() + "\"\n");
  fs::current_path(dir.path());
}
#endif

TEST_F(RecordingTest, ARecordingWithoutFiniteValuesWritesNothing) {
  {
    std::lock_guard lock(rating->mutex);
    rating->value = "Good";
  }
  for (const auto& values :
       {std::vector<double>{}, {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf}}) {
    ::testing::internal::CaptureStdout();
    auto result = record(values, rating, "GundamOnline.exe", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), "空データの為、書き込みを中止しました。");
    EXPECT_FALSE(fs::exists("logs"));
    EXPECT_EQ(rating_of(rating), "Good");
  }
}

TEST_F(RecordingTest, LogsAsAPlainFileEndsWithAnErrorAndNoResult) {
  testing::write_file("logs", "not a folder");
  ::testing::internal::CaptureStdout();
  auto result = record({60.0}, rating, "GundamOnline.exe", false);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "Not a directory");
  EXPECT_EQ(read_file("logs"), "not a folder");
  EXPECT_EQ(rating_of(rating), "");
}

TEST_F(RecordingTest, ValuesSentJustBeforeTheStopAreInTheFile) {
  RecordingTask task = start_recording(rating, "game.exe", true);
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const double v = 30.0 + i % 7;
    ASSERT_TRUE(task.samples.send(v).ok());
    expected += std::to_string(static_cast<int>(v)) + ".00,";
  }
  ::testing::internal::CaptureStdout();
  auto result = task.finish();
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result && result->ok());
  const auto files = result_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(read_file(files[0]), expected);
}

int64_t unix_seconds_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The file is named after the UTC second in which the recording ended, in whole seconds: a
// recording held across the turn of a second takes the later one.
TEST_F(RecordingTest, TheFileIsNamedAfterTheSecondTheRecordingEnded) {
  const int64_t begun = unix_seconds_now();
  RecordingTask task = start_recording(rating, "game.exe", true);
  ASSERT_TRUE(task.samples.send(60.0).ok());
  // Two turns of the second, so that the start lies in an earlier second than the end even if
  // the task starts late.
  std::this_thread::sleep_until(std::chrono::system_clock::time_point(
      std::chrono::seconds(begun + 2) + std::chrono::milliseconds(10)));
  const int64_t stopped = unix_seconds_now();
  ::testing::internal::CaptureStdout();
  auto result = task.finish();
  ::testing::internal::GetCapturedStdout();
  const int64_t finished = unix_seconds_now();
  ASSERT_TRUE(result && result->ok());

  const auto files = result_files();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  ASSERT_TRUE(name.starts_with("log") && name.ends_with(".csv")) << name;
  const std::string digits = name.substr(3, name.size() - 7);
  ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
  const int64_t seconds = std::stoll(digits);
  EXPECT_TRUE(stopped <= seconds && seconds <= finished)
      << name << " for a recording from " << begun << " stopped at " << stopped;
}

// ---- result files -------------------------------------------------------------------------

TEST_F(RecordingTest, AnExistingResultIsNeverReplaced) {
  fs::create_directory("logs");
  testing::write_file("logs/log100.csv", "first");
  testing::write_file("logs/log101.csv", "second");
  auto path = write_result_file("third", 100);
  ASSERT_TRUE(path.ok()) << path.error().text;
  EXPECT_EQ(path.value(), fs::absolute("logs/log102.csv"));
  EXPECT_EQ(read_file("logs/log100.csv"), "first");
  EXPECT_EQ(read_file("logs/log101.csv"), "second");
  EXPECT_EQ(read_file("logs/log102.csv"), "third");
  EXPECT_EQ(result_files().size(), 3u) << "no temporary file is left";
}

// Recordings that end at once race to make "logs" and to take the same second: each gets a
// folder and a file of its own.
TEST_F(RecordingTest, RecordingsEndingTogetherEachKeepTheirFile) {
  constexpr int kWriters = 8;
  for (int round = 0; round < 20; ++round) {
    fs::remove_all("logs");
    testing::MeetingPoint start(kWriters);
    std::vector<std::string> failures(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        if (!start.arrive_and_wait()) {
          failures[w] = "the other writers did not come";
          return;
        }
        auto path = write_result_file("writer " + std::to_string(w), 100);
        if (!path) failures[w] = path.error().text;
      });
    }
    for (auto& t : writers)
      t.join();
    for (int w = 0; w < kWriters; ++w)
      EXPECT_EQ(failures[w], "") << "round " << round << ", writer " << w;

    std::vector<std::string> names, contents;
    for (const auto& file : result_files()) {
      names.push_back(file.filename().string());
      contents.push_back(read_file(file));
    }
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected_names, expected_contents;
    for (int w = 0; w < kWriters; ++w) {
      expected_names.push_back(result_file_name(100 + w));
      expected_contents.push_back("writer " + std::to_string(w));
    }
    ASSERT_EQ(names, expected_names) << "round " << round;
    ASSERT_EQ(contents, expected_contents) << "round " << round;
  }
}

#ifndef _WIN32
// POSIX failures: the file-size limit and a pipe that cannot be flushed.

// A write cut short by the file-size limit keeps what was written, under the result's name,
// and says that it is incomplete.
TEST_F(RecordingTest, AWriteCutShortKeepsWhatWasWrittenAndSaysSo) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto path = write_result_file(std::string(100, '6'), 100);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error().text, "File too large");
  EXPECT_TRUE(path.error().incomplete);
  EXPECT_EQ(path.error().path, fs::absolute("logs/log100.csv"));
  EXPECT_EQ(result_files(), (std::vector<fs::path>{"logs/log100.csv"}));
  EXPECT_EQ(read_file("logs/log100.csv"), std::string(16, '6'));
}

// A disk that is full after `room` more bytes.
std::atomic<long> room{0};
long full_disk_write(int fd, std::string_view bytes) {
  const long left = room.load();
  if (left <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const long n =
      os::system_file_write_calls().write_some(fd, bytes.substr(0, static_cast<size_t>(left)));
  if (n > 0) room -= n;
  return n;
}

ResultFileCalls without_rename();

// Where the values cannot be saved whole, the error names the folder or file and the system's
// reason; a file that took part of them is kept, and the error says so. Nothing else is left.
TEST_F(RecordingTest, AResultThatCannotBeSavedSaysWhereAndWhy) {
  enum class Fault { LogsAPlainFile, LogsNotWritable, WorkDirNotWritable, FullDisk, FullNoRename };
  const struct {
    const char* name;
    Fault fault;
    long room;         // bytes the disk takes before it is full
    const char* path;  // the error's, in the working folder; null: the kept temporary file
    int code;
    const char* kept;  // the one file in "logs" afterwards holds this; null: none is there
  } cases[] = {
      {"logs a plain file", Fault::LogsAPlainFile, 99, "logs/log100.csv", ENOTDIR, nullptr},
      {"logs not writable", Fault::LogsNotWritable, 99, "logs/log100.csv", EACCES, nullptr},
      {"working folder not writable", Fault::WorkDirNotWritable, 99, "logs", EACCES, nullptr},
      {"full disk at once", Fault::FullDisk, 0, "logs/log100.csv", ENOSPC, nullptr},
      {"full disk part way", Fault::FullDisk, 7, "logs/log100.csv", ENOSPC, "60.00,6"},
      {"full disk part way, no rename", Fault::FullNoRename, 7, nullptr, ENOSPC, "60.00,6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("logs");
    ResultFileCalls calls =
        c.fault == Fault::FullNoRename ? without_rename() : system_result_file_calls();
    calls.write_some = full_disk_write;
    room = c.room;
    const char* refused = nullptr;  // where the permission bits forbid making anything
    if (c.fault == Fault::LogsAPlainFile) testing::write_file("logs", "not a folder");
    if (c.fault == Fault::LogsNotWritable) {
      fs::create_directory("logs");
      fs::permissions("logs", fs::perms(0555));
      refused = "logs/probe";
    }
    if (c.fault == Fault::WorkDirNotWritable) {
      fs::permissions(".", fs::perms(0555));
      refused = "probe";
    }

    std::optional<etw::Result<fs::path, RecordingError>> path;
    {
      testing::PermissionBitsHold bits;
      if (refused == nullptr || ::mkdir(refused, 0700) != 0) {
        path = write_result_file("60.00,61.00,62.00,", 100, calls);
      }
    }
    fs::permissions(".", fs::perms(0755));
    if (fs::is_directory("logs")) fs::permissions("logs", fs::perms(0755));
    ASSERT_TRUE(path.has_value()) << "the permission bits do not hold";

    ASSERT_FALSE(path->ok());
    EXPECT_EQ(path->error().text, std::generic_category().message(c.code));
    EXPECT_EQ(path->error().incomplete, c.kept != nullptr);
    const auto files = result_files();
    if (c.kept == nullptr) {
      EXPECT_TRUE(files.empty());
    } else {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(read_file(files[0]), c.kept);
    }
    if (c.path != nullptr) {
      EXPECT_EQ(path->error().path, fs::absolute(c.path));
      if (c.kept != nullptr) {
        EXPECT_EQ(files, (std::vector<fs::path>{c.path}));
      }
    } else {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_TRUE(files[0].filename().string().starts_with(".log100.csv.")) << files[0];
      EXPECT_EQ(path->error().path, fs::absolute(files[0]));
    }
    if (c.fault == Fault::LogsAPlainFile) {
      EXPECT_EQ(read_file("logs"), "not a folder");
    }
  }
}

// File systems without the no-replace rename and without hard links: the rename fails, and the
// finished values must not be lost with the temporary file.
ResultFileCalls without_rename() {
  ResultFileCalls calls = system_result_file_calls();
  calls.move_without_replacing = [](const fs::path&,
                                    const fs::path&) -> etw::Result<Placed, RecordingError> {
    return etw::err(RecordingError{"Operation not permitted"});
  };
  return calls;
}

TEST_F(RecordingTest, WithoutTheRenameTheNameIsMadeExclusivelyAtTheNextFreeSecond) {
  fs::create_directory("logs");
  testing::write_file("logs/log100.csv", "taken");
  auto path = write_result_file("60.00,61.00,", 100, without_rename());
  ASSERT_TRUE(path.ok()) << path.error().text;
  EXPECT_EQ(path.value(), fs::absolute("logs/log101.csv"));
  EXPECT_EQ(read_file("logs/log101.csv"), "60.00,61.00,");
  EXPECT_EQ(read_file("logs/log100.csv"), "taken");
  EXPECT_EQ(result_files(), (std::vector<fs::path>{"logs/log100.csv", "logs/log101.csv"}));
}

TEST_F(RecordingTest, WhenNoNameCanBeMadeTheTemporaryFileIsKeptWithItsPath) {
  ResultFileCalls calls = without_rename();
  calls.write_new = [](const fs::path&, std::string_view) -> etw::Result<Placed, RecordingError> {
    return etw::err(RecordingError{"Operation not permitted"});
  };
  auto path = write_result_file("60.00,61.00,", 100, calls);
  ASSERT_TRUE(path.ok()) << path.error().text;
  const auto files = result_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(path.value(), fs::absolute(files[0]));
  EXPECT_TRUE(files[0].filename().string().starts_with(".log100.csv.")) << files[0];
  EXPECT_EQ(read_file(files[0]), "60.00,61.00,");
}

// A pipe takes the bytes but cannot be flushed to disk: that is a failure, not a success.
TEST(ResultFileTest, AFailedFlushIsReported) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto failure = write_and_close(fds[1], "60.00,");
  ::close(fds[0]);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->text, "Invalid argument");
}
#endif

}  // namespace
}  // namespace velmora
