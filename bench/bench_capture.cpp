// Cost of the event callback on its three paths, and of reducing a full record.

#include <benchmark/benchmark.h>

#include "etw/capture.hpp"
#include "etw/provider.hpp"

namespace {

// kStartTicks converts microseconds to 100-ns ticks on the other epoch: kEpochDifferenceUs is
// added first, then the sum is multiplied by 10, so 1 µs becomes 10 ticks.
constexpr int64_t kStartUs = 1'700'000'000'000'000;
constexpr int64_t kStartTicks = (kStartUs + etw::kEpochDifferenceUs) * 10;

// Process 1 carries the target's name and process 2 another, so the pid alone picks which path an
// event takes.
struct Bench {
  etw::SharedStateHandle state = etw::make_shared_state(etw::make_sys_log(), kStartUs);

  Bench() {
    state->target_name->value = "Game.exe";
    state->process_names->value[1] = {"Game.exe", 166};
    state->process_names->value[2] = {"Other.exe", 166};
  }

  // Every record points its context at the shared state; the const_cast is needed because the
  // handle only gives a const pointer.
  etw::EventRecord event(uint32_t pid, uint16_t id) {
    return etw::make_event_record(pid, kStartTicks, etw::guids::kDxgKrnl, id,
                                  const_cast<etw::SharedState*>(state.get()));
  }
};

void BM_FilteredEvent(benchmark::State& s) {
  Bench b;
  // The target's process, but with id 165 instead of the 166 the other two benchmarks send.
  etw::EventRecord e = b.event(1, 165);
  for (auto _ : s) {
    etw::on_event_record(&e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FilteredEvent);

void BM_NonTargetEvent(benchmark::State& s) {
  Bench b;
  etw::EventRecord e = b.event(2, 166);
  for (auto _ : s) {
    etw::on_event_record(&e);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NonTargetEvent);

void BM_TargetEvent(benchmark::State& s) {
  Bench b;
  etw::EventRecord e = b.event(1, 166);
  // Before timing starts, 1000 calls fill the record, so every timed call works on a full one.
  for (int i = 0; i < 1000; ++i)
    etw::on_event_record(&e);  // a full, sliding record
  for (auto _ : s) {
    // Each timed event is one tick newer than the last.
    etw::set_event_timestamp(e, etw::event_timestamp(e) + 1);
    etw::on_event_record(&e);
  }
}
BENCHMARK(BM_TargetEvent);

void BM_FrameInterval1000(benchmark::State& s) {
  etw::ProcessRecord record;
  for (int k = 0; k < 1000; ++k)
    record.events.push_back({166, k * 1'000LL});
  for (auto _ : s) {
    record.last_timestamp = 0;  // make the newest entry count as new every time
    benchmark::DoNotOptimize(etw::frame_interval(record));
  }
}
BENCHMARK(BM_FrameInterval1000);

}  // namespace

BENCHMARK_MAIN();
