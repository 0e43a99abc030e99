/*
 * Drives the event callback through CaptureFixture and checks how it names processes, filters
 * events by type, start time and target name, keeps a bounded record per process and logs failures
 * of the process queries. The fixture tests start from the table set up in SetUp: pids 100 and 300
 * both run an image named Game.exe from different folders, pid 200 one named game.exe, and
 * Game.exe is the target. Deliveries default to event 166 from the DxgKrnl provider, which passes
 * the filter.
 */
#include <gtest/gtest.h>

#include "capture_fixture.hpp"

namespace etw::testing {
namespace {

class Callback : public ::testing::Test, public CaptureFixture {
 protected:
  void SetUp() override {
    processes.add(100, "\\Device\\HarddiskVolume3\\Games\\Game.exe");
    processes.add(200, "\\Device\\HarddiskVolume3\\Other\\game.exe");
    processes.add(300, "\\Device\\HarddiskVolume3\\Copy\\Game.exe");
    set_target("Game.exe");
  }
};

// The event that names a process is not itself recorded; only the next one, here at +2, is.
TEST_F(Callback, FirstEventNamesTheProcessSecondCreatesTheRecord) {
  deliver(100, kStartTicks + 1);
  EXPECT_EQ(name_of(100), "Game.exe");
  EXPECT_FALSE(has_record(100));

  deliver(100, kStartTicks + 2);
  std::lock_guard lock(state->process_records->mutex);
  const ProcessRecord& record = state->process_records->value.at(100);
  ASSERT_EQ(record.events.size(), 1u);
  EXPECT_EQ(record.events.front().timestamp, kStartTicks + 2);
  EXPECT_EQ(record.events.front().event_id, 166);
  EXPECT_EQ(record.image_name, "Game.exe");
  EXPECT_EQ(processes.open_handles, 0);
}

// Ten ticks make a microsecond, so the test expects the start cut at microsecond resolution: two
// of the three later events count.
TEST_F(Callback, StartTimeBoundary) {
  deliver(100, 0);                 // names only
  deliver(100, kStartTicks - 10);  // one microsecond too early
  EXPECT_EQ(recorded(100), 0u);
  deliver(100, kStartTicks);      // exactly the start
  deliver(100, kStartTicks + 9);  // same microsecond
  EXPECT_EQ(recorded(100), 2u);
}

TEST_F(Callback, NameMatchIsExactAndEmptyTargetRecordsNothing) {
  // Three deliveries would give two recorded events if the name matched, but game.exe differs from
  // the target only in case.
  for (int i = 0; i < 3; ++i)
    deliver(200, kStartTicks + i);
  EXPECT_EQ(name_of(200), "game.exe");
  EXPECT_FALSE(has_record(200));

  set_target("");
  for (int i = 0; i < 3; ++i)
    deliver(100, kStartTicks + i);
  EXPECT_FALSE(has_record(100));
}

TEST_F(Callback, RecordKeepsTheNewestThousandEvents) {
  // After the naming event, 1001 events at +0 to +1000 arrive. The cap drops the oldest, +0, and
  // keeps +1 to +1000.
  deliver(100, kStartTicks);
  for (int i = 0; i < 1001; ++i)
    deliver(100, kStartTicks + i);
  std::lock_guard lock(state->process_records->mutex);
  const auto& events = state->process_records->value.at(100).events;
  ASSERT_EQ(events.size(), 1000u);
  EXPECT_EQ(events.front().timestamp, kStartTicks + 1);
  EXPECT_EQ(events.back().timestamp, kStartTicks + 1000);
}

TEST_F(Callback, OnlyPresentEventsPassTheFilter) {
  struct Row {
    Guid provider;
    uint16_t id;
    bool present;
  };
  // A provider outside the known set; any id from it fails the filter.
  const Guid unknown{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  const Row rows[] = {
      {guids::kDxgKrnl, 165, false}, {guids::kDxgKrnl, 166, true}, {guids::kD3D9, 1, true},
      {guids::kD3D9, 2, false},      {guids::kDxgi, 42, true},     {guids::kDxgi, 166, false},
      {guids::kDwmCore, 0, true},    {guids::kDwmCore, 999, true}, {unknown, 166, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(is_present_event(r.provider, r.id), r.present) << r.provider.data1 << " " << r.id;
  }

  // Filtered-out events never reach the process table: no open happens and the pid stays unnamed.
  deliver(100, kStartTicks, guids::kDxgKrnl, 165);
  deliver(100, kStartTicks, unknown, 166);
  EXPECT_EQ(name_of(100), "<unnamed>");
  EXPECT_EQ(processes.opens, 0);
}

TEST_F(Callback, TwoProcessesWithOneNameGetTheirOwnRecords) {
  for (int i = 0; i < 3; ++i) {
    // Each pid is named by its own first event and then records two; the shared image name does
    // not merge them.
    deliver(100, kStartTicks + i);
    deliver(300, kStartTicks + i);
  }
  EXPECT_EQ(recorded(100), 2u);
  EXPECT_EQ(recorded(300), 2u);
}

TEST_F(Callback, ReusedPidKeepsTheOldNameUntilPruned) {
  deliver(100, kStartTicks);
  // Pid 100 now maps to another image, but its cached name is reused, so the new event is still
  // recorded under Game.exe.
  processes.add(100, "\\Games\\Next.exe");
  deliver(100, kStartTicks + 1);
  EXPECT_EQ(name_of(100), "Game.exe");
  EXPECT_EQ(recorded(100), 1u);
}

TEST_F(Callback, UnknownProcessIsSkippedSilentlyAndRetried) {
  // A pid missing from the table is opened again on each event and leaves no log line.
  deliver(999, kStartTicks);
  deliver(999, kStartTicks + 1);
  EXPECT_EQ(name_of(999), "<unnamed>");
  EXPECT_EQ(processes.opens, 2);
  EXPECT_EQ(log_snapshot(*log), "");
}

TEST_F(Callback, FailedImageQueryIsLoggedAndLeavesThePidUnnamed) {
  processes.query_error = 5;
  deliver(100, kStartTicks);
  EXPECT_EQ(name_of(100), "<unnamed>");
  EXPECT_EQ(log_snapshot(*log), "QueryProcessName 失敗しました: 5\n");
  // The handle opened for the query is closed even though the query failed.
  EXPECT_EQ(processes.open_handles, 0);
}

TEST_F(Callback, AFailedNamingIsLoggedOnceForEachProcessAndStillTriedAgain) {
  processes.query_error = 24;
  // Both pids fail on every event, giving 1000 opens, yet there is one log line each, since
  // naming_failures holds the pids already reported.
  for (int i = 0; i < 500; ++i) {
    deliver(100, kStartTicks + i);
    deliver(300, kStartTicks + i);
  }
  EXPECT_EQ(processes.opens, 1000);
  EXPECT_EQ(log_snapshot(*log),
            "QueryProcessName 失敗しました: 24\nQueryProcessName 失敗しました: 24\n");

  processes.query_error = 0;  // named at last: a later failure under its id counts as new
  deliver(100, kStartTicks + 500);
  EXPECT_EQ(name_of(100), "Game.exe");
  std::lock_guard lock(state->naming_failures->mutex);
  // Success removes pid 100 from the failures, leaving only 300.
  EXPECT_EQ(state->naming_failures->value, NamingFailures{300});
}

// Where the system answers a buffer too small with "insufficient buffer", a larger one is asked
// for, up to the longest path the system has (32,767 UTF-16 units, each at most three bytes).
TEST_F(Callback, APathLongerThanTheFirstBufferIsNamedWithALargerOne) {
  processes.short_buffer_error = 122;
  const struct {
    size_t length;
    bool named;
  } cases[] = {{779, true},    {780, true},    {837, true},
               {40'000, true}, {98'301, true}, {98'302, false}};
  uint32_t pid = 1000;
  for (const auto& c : cases) {
    // Each path is the 7 characters of "\Games\", the 9 of "\Long.exe" and length − 16 of padding.
    // Since 98,301 is 32,767 × 3, only the 98,302 case fails, and it gives the one log line.
    const std::string path = "\\Games\\" + std::string(c.length - 16, 'd') + "\\Long.exe";
    ASSERT_EQ(path.size(), c.length);
    processes.add(++pid, path);
    deliver(pid, kStartTicks);
    EXPECT_EQ(name_of(pid), c.named ? "Long.exe" : "<unnamed>") << c.length;
  }
  EXPECT_EQ(log_snapshot(*log), "QueryProcessName 失敗しました: 122\n");
  EXPECT_EQ(processes.open_handles, 0);
}

// Any other answer to a buffer too small (the Linux stand-in's "bad length") is a failure.
TEST_F(Callback, APathTooLongForTheBufferIsLoggedOnce) {
  // The path is 7 + 820 + 9 = 836 bytes. The 100 events retry the query, but error 24 is logged
  // once.
  processes.add(400, "\\Games\\" + std::string(820, 'd') + "\\Long.exe");
  for (int i = 0; i < 100; ++i)
    deliver(400, kStartTicks + i);
  EXPECT_EQ(name_of(400), "<unnamed>");
  EXPECT_EQ(log_snapshot(*log), "QueryProcessName 失敗しました: 24\n");
}

TEST_F(Callback, FailedCloseIsLoggedAndTheNameStillCounts) {
  processes.close_error = 6;
  deliver(100, kStartTicks);
  EXPECT_EQ(name_of(100), "Game.exe");
  EXPECT_EQ(log_snapshot(*log), "CloseHandle 失敗しました: 6\n");
}

TEST_F(Callback, PathThatIsNotUtf8GivesNoName) {
  processes.add(400, "\\Games\\\x83Q\x81[\x83\x80.exe");  // a legacy code-page name
  processes.add(401, "\\Games\\\xC0\xAF.exe");            // overlong encoding
  // Unlike a failed query, a path that is not valid UTF-8 leaves no log line.
  deliver(400, kStartTicks);
  deliver(401, kStartTicks);
  EXPECT_EQ(name_of(400), "<unnamed>");
  EXPECT_EQ(name_of(401), "<unnamed>");
  EXPECT_EQ(log_snapshot(*log), "");
}

TEST_F(Callback, PidZeroIsOpenedButNeverNamed) {
  processes.add(0, "\\System Idle");
  deliver(0, kStartTicks);
  EXPECT_EQ(name_of(0), "<unnamed>");
  EXPECT_EQ(processes.open_handles, 0);
}

TEST(BufferCallback, AlwaysContinues) {
  // on_buffer returns 1 even when handed no buffer.
  EXPECT_EQ(on_buffer(nullptr), 1u);
}

}  // namespace
}  // namespace etw::testing
