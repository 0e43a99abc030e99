/*
 * Tests frame-interval querying over shared state. Records are seeded under process names together
 * with a target name. query_frame_interval is expected to reduce only the records whose pid has a
 * name entry matching the target, and to return the value from the record visited last.
 * publish_frame_interval is checked separately. The query_ft_loop thread is checked through its
 * stop flag and its closing stdout line.
 */
#include "app/threads/query_ft.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// One frame at 60 frames a second in 100 ns units: 10,000,000 / 60 ≈ 166,667.
constexpr int64_t k60Hz = 166'667;

// A record whose reduction gives `interval`: seven events that far apart.
etw::ProcessRecord steady_record(int64_t interval) {
  etw::ProcessRecord record;
  for (int k = 1; k <= 7; ++k)
    record.events.push_back({166, k * interval});
  return record;
}

// A record that has nothing new to reduce.
etw::ProcessRecord stale_record() {
  etw::ProcessRecord record = steady_record(k60Hz);
  // Marking the last event as already seen (id 166 at 7 × k60Hz) leaves the reduction nothing
  // newer, so the query yields no value for this record.
  record.last_event_id = 166;
  record.last_timestamp = 7 * k60Hz;
  return record;
}

class QueryFt : public testing::Test {
 protected:
  void add(uint32_t pid, std::string name, etw::ProcessRecord record) {
    shared->process_names->value[pid] = {std::move(name), 166};
    shared->process_records->value[pid] = std::move(record);
  }
  void target(std::string name) { shared->target_name->value = std::move(name); }
  // The target's pids in the order the query visits them.
  std::vector<uint32_t> visit_order() const {
    // The order is read from the map itself, so the test does not assume whether pid 20 or pid 21
    // comes first.
    std::vector<uint32_t> pids;
    for (auto& [pid, record] : shared->process_records->value)
      pids.push_back(pid);
    return pids;
  }

  etw::SharedStateHandle shared = etw::make_shared_state(etw::make_sys_log(), 0);
};

TEST_F(QueryFt, NoTargetGivesNoValue) {
  add(10, "game.exe", steady_record(k60Hz));
  EXPECT_EQ(query_frame_interval(*shared), std::nullopt);
}

TEST_F(QueryFt, ReducesTheTargetsRecordOnly) {
  add(10, "game.exe", steady_record(k60Hz));
  add(11, "other.exe", steady_record(2 * k60Hz));
  add(12, "unnamed.exe", steady_record(3 * k60Hz));
  shared->process_names->value.erase(12);  // a record without a name entry is left alone
  target("game.exe");
  EXPECT_EQ(query_frame_interval(*shared), double(k60Hz));
  // The first query moved game.exe's last_timestamp up to its newest event, so with no new events
  // the second query returns nothing.
  EXPECT_EQ(query_frame_interval(*shared), std::nullopt);  // nothing new since
  // Records that were never reduced keep last_timestamp at 0.
  EXPECT_EQ(shared->process_records->value[11].last_timestamp, 0);
  EXPECT_EQ(shared->process_records->value[12].last_timestamp, 0);
}

TEST_F(QueryFt, TheRecordVisitedLastWinsEvenWithoutAValue) {
  add(20, "game.exe", steady_record(k60Hz));
  add(21, "game.exe", steady_record(k60Hz));
  target("game.exe");
  const auto order = visit_order();
  ASSERT_EQ(order.size(), 2u);

  shared->process_records->value[order[0]] = steady_record(k60Hz);
  shared->process_records->value[order[1]] = steady_record(2 * k60Hz);
  // The record visited last gives the result: 2 × k60Hz = 333,334, not the first record's 166,667.
  EXPECT_EQ(query_frame_interval(*shared), double(2 * k60Hz));

  shared->process_records->value[order[0]] = steady_record(k60Hz);
  shared->process_records->value[order[1]] = stale_record();
  EXPECT_EQ(query_frame_interval(*shared), std::nullopt);
  // Every matching record was reduced, the first one too.
  EXPECT_EQ(shared->process_records->value[order[0]].last_timestamp, 7 * k60Hz);
}

TEST(PublishFrameInterval, AValueGoesToTheQueueAndTheControlPanel) {
  etw::Locked<std::deque<double>> queue;
  queue.value = {1.0};
  std::vector<double> sent;
  auto send = [&](double v) { sent.push_back(v); };
  publish_frame_interval(166'667.0, queue, send);
  EXPECT_EQ(queue.value, (std::deque<double>{1.0, 166'667.0}));
  EXPECT_EQ(sent, std::vector<double>{166'667.0});

  // A missing value empties the queue, dropping both 1.0 and 166,667.
  publish_frame_interval(std::nullopt, queue, send);
  EXPECT_TRUE(queue.value.empty());
  EXPECT_EQ(sent.size(), 1u);  // no message without a value
}

TEST(QueryFtLoop, EndsOnTheStopFlagAndPrintsItsLine) {
  auto shared = etw::make_shared_state(etw::make_sys_log(), 0);
  auto queue = make_fps_queue();
  queue->value.push_back(5.0);
  auto stop = make_stop_flag();
  testing::internal::CaptureStdout();
  std::thread thread(query_ft_loop, shared, queue, stop, [](double) {});
  // The first cycle finds no target and empties the queue; then the flag ends the loop.
  bool emptied = false;
  // Polls under the queue's mutex for up to 30 s. The stop flag is set once the first cycle has
  // emptied the preset 5.0, or once the deadline passes.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !emptied && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(queue->mutex);
    emptied = queue->value.empty();
  }
  stop->store(true);
  thread.join();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fps_calculate thread is done\n");
  EXPECT_TRUE(emptied) << "the first cycle did not run within 30 s";
}

}  // namespace
}  // namespace velmora
