/*
 * Checks frame_interval, which returns the mean gap between a ProcessRecord's events over the
 * second (10'000'000 ticks) ending at its last entry. It returns nullopt when fewer than two
 * entries fall in that window, or when the last entry's timestamp and id are both unchanged since
 * the previous call. The window's low end is included. Entries outside the window are skipped
 * wherever they sit. Gaps are taken between neighbours in record order, so backward steps count as
 * negative. Calls keep reusing the record's interval storage.
 */
#include <gtest/gtest.h>

#include <vector>

#include "etw/capture.hpp"

namespace etw {
namespace {

// Every event gets the same id, 166 unless another is given.
ProcessRecord record_of(const std::vector<int64_t>& timestamps, uint16_t id = 166) {
  ProcessRecord r;
  for (int64_t t : timestamps)
    r.events.push_back({id, t});
  return r;
}

TEST(FrameInterval, SixtyFramesASecond) {
  ProcessRecord r;
  // Seven frames 166'667 ticks apart give six equal gaps, so the mean is exactly that step.
  for (int k = 1; k <= 7; ++k)
    r.events.push_back({166, k * 166'667LL});
  EXPECT_EQ(frame_interval(r), 166'667.0);
  // A second call with the same last timestamp and id counts as nothing new and also leaves
  // `intervals` empty.
  EXPECT_EQ(frame_interval(r), std::nullopt) << "nothing new";
  EXPECT_TRUE(r.intervals.empty());
  EXPECT_EQ(r.last_timestamp, 7 * 166'667LL);
}

TEST(FrameInterval, SingleEventIsRememberedThenReduced) {
  ProcessRecord r = record_of({20'000'000});
  // A lone event has no gap, yet its timestamp is stored. The next event 5'000'000 later then
  // yields that single gap.
  EXPECT_EQ(frame_interval(r), std::nullopt);
  EXPECT_EQ(r.last_timestamp, 20'000'000);
  r.events.push_back({166, 25'000'000});
  EXPECT_EQ(frame_interval(r), 5'000'000.0);
}

// The window is the second up to the newest entry, both ends included; entries outside it, on
// either side, are skipped wherever they stand in the record.
TEST(FrameInterval, WindowIncludesBothEndsAndNothingElse) {
  const int64_t t = 50'000'000;
  const struct {
    const char* name;
    std::vector<int64_t> timestamps;
    std::optional<double> mean;
  } cases[] = {
      {"both ends", {t - 10'000'001, t - 10'000'000, t - 5'000'000, t}, 5'000'000.0},
      {"the low end and the newest alone", {t - 10'000'001, t - 10'000'000, t}, 10'000'000.0},
      {"just below the low end", {t - 10'000'001, t}, std::nullopt},
      {"later than the newest, in between", {0, 5'000'000, 9'000'000, 6'000'000}, 3'000'000.0},
      {"later than the newest, first", {7'000'000, 1'000'000, 2'000'000}, 1'000'000.0},
  };
  // In "later than the newest, in between", the last entry 6'000'000 is the newest. 9'000'000 lies
  // above it and is skipped, leaving the gaps 5'000'000 and 1'000'000 with a mean of 3'000'000.
  for (const auto& c : cases) {
    ProcessRecord r = record_of(c.timestamps);
    EXPECT_EQ(frame_interval(r), c.mean) << c.name;
  }
}

TEST(FrameInterval, EqualTimestampsAndOutOfOrderEntriesCount) {
  ProcessRecord same = record_of({100, 100, 300});
  EXPECT_EQ(frame_interval(same), 100.0);  // (0 + 200) / 2

  ProcessRecord backwards = record_of({1000, 400, 1000});
  EXPECT_EQ(frame_interval(backwards), 0.0);  // (-600 + 600) / 2
}

// Only the id of the last event changes. That alone makes the call report again, and last_event_id
// follows it.
TEST(FrameInterval, NewIdWithSameTimestampCountsAsNew) {
  ProcessRecord r = record_of({0, 1000});
  EXPECT_EQ(frame_interval(r), 1000.0);
  r.events.back().event_id = 1;
  EXPECT_EQ(frame_interval(r), 1000.0);
  EXPECT_EQ(r.last_event_id, 1);
}

TEST(FrameInterval, EmptyRecordIsUntouched) {
  ProcessRecord r;
  r.last_event_id = 7;
  EXPECT_EQ(frame_interval(r), std::nullopt);
  EXPECT_EQ(r.last_event_id, 7);
}

// Events 10'000 apart from 0 to 9'990'000 all fit the window. Shifting them by one keeps 1000
// entries from 10'000 to 10'000'000, so 999 gaps again and no growth in capacity.
TEST(FrameInterval, StorageIsReusedBetweenCalls) {
  ProcessRecord r;
  for (int k = 0; k < 1000; ++k)
    r.events.push_back({166, k * 10'000LL});
  ASSERT_TRUE(frame_interval(r));
  const size_t capacity = r.intervals.capacity();
  r.events.pop_front();
  r.events.push_back({166, 1000 * 10'000LL});
  ASSERT_TRUE(frame_interval(r));
  EXPECT_EQ(r.intervals.capacity(), capacity);
}

}  // namespace
}  // namespace etw
