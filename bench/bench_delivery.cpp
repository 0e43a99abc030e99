// Delivery of present events from emitter processes through the trace system to the capture's
// callback: throughput while emitters send as fast as they can (flood), then the share of
// events delivered and the latency from send to callback while they send at a steady rate below
// saturation (paced).
//
// Prints the details first and, as its last three lines:
//   events_per_second: N     flood phase, delivered to the callback
//   p99_latency_us: N        paced phase
//   delivered_percent: N     paced phase, of the events the emitters offered

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "etw/capture.hpp"
#include "etw/provider.hpp"
#include "etw/state.hpp"
#include "etw/sys.hpp"
#include "etw/trace_emit.hpp"
#include "etw/trace_layout.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEmitters = 4;
constexpr auto kPhase = std::chrono::seconds(2);
constexpr int kPacedRatePerEmitter = 25'000;  // events per second
// Paced emitters sleep between ticks and send the events a tick is due at once, as a program
// presenting through a busy system would: pacing costs no processor time of its own.
constexpr auto kTick = std::chrono::microseconds(200);

std::atomic<uint64_t> delivered{0};
std::atomic<bool> measuring_latency{false};
std::vector<int64_t> latencies;  // 100-ns units; touched by the processing thread only

int64_t now_filetime() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (static_cast<int64_t>(t.tv_sec) + 11'644'473'600) * 10'000'000 + t.tv_nsec / 100;
}

void on_event(etw::EventRecord* record) {
  etw::on_event_record(record);
  if (measuring_latency.load(std::memory_order_relaxed)) {
    latencies.push_back(now_filetime() - record->timestamp);
  }
  delivered.fetch_add(1, std::memory_order_release);
}

// What an emitter did in one phase.
struct PhaseCounts {
  uint64_t offered = 0;
  uint64_t reached = 0;
  uint64_t dropped = 0;
};

PhaseCounts flood(etw::sys::PresentEmitter& emitter) {
  PhaseCounts counts;
  const uint64_t dropped_before = emitter.dropped();
  const auto end = Clock::now() + kPhase;
  while (Clock::now() < end) {
    counts.reached += emitter.emit(etw::guids::kDxgKrnl, 166);
    ++counts.offered;
  }
  counts.dropped = emitter.dropped() - dropped_before;
  return counts;
}

PhaseCounts pace(etw::sys::PresentEmitter& emitter) {
  PhaseCounts counts;
  const uint64_t dropped_before = emitter.dropped();
  const auto start = Clock::now();
  const uint64_t total = kPacedRatePerEmitter * std::chrono::seconds(kPhase).count();
  for (auto tick = start; counts.offered < total; tick += kTick) {
    std::this_thread::sleep_until(tick);
    const double due_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto due = std::min<uint64_t>(total, due_seconds * kPacedRatePerEmitter);
    for (; counts.offered < due; ++counts.offered)
      counts.reached += emitter.emit(etw::guids::kDxgKrnl, 166);
  }
  counts.dropped = emitter.dropped() - dropped_before;
  return counts;
}

// An emitter process: waits for a phase letter on its pipe, runs the phase, reports its counts,
// and repeats until the pipe closes. 'F' floods, 'P' paces.
[[noreturn]] void emitter_main(int commands, int results) {
  etw::sys::PresentEmitter emitter;
  char phase;
  while (read(commands, &phase, 1) == 1) {
    const PhaseCounts counts = phase == 'F' ? flood(emitter) : pace(emitter);
    if (write(results, &counts, sizeof counts) != sizeof counts) break;
  }
  _exit(0);
}

struct Emitter {
  pid_t pid;
  int commands;
  int results;
};

PhaseCounts collect(const std::vector<Emitter>& emitters) {
  PhaseCounts sum;
  for (const Emitter& e : emitters) {
    PhaseCounts counts;
    if (read(e.results, &counts, sizeof counts) != sizeof counts) continue;
    sum.offered += counts.offered;
    sum.reached += counts.reached;
    sum.dropped += counts.dropped;
  }
  return sum;
}

// Waits until the callback has seen `count` events, or until delivery has stood still for a
// while (events lost on the way never come).
void settle(uint64_t count) {
  uint64_t last = delivered.load();
  auto still_since = Clock::now();
  while (last < count && Clock::now() - still_since < std::chrono::milliseconds(500)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint64_t now = delivered.load();
    if (now != last) {
      last = now;
      still_since = Clock::now();
    }
  }
}

double load_average() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

}  // namespace

int main() {
  char runtime[] = "/tmp/velmora-bench-XXXXXX";
  if (mkdtemp(runtime) == nullptr) return 1;
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  const double load_at_start = load_average();

  // The emitters are forked before any thread exists.
  std::vector<Emitter> emitters;
  for (int i = 0; i < kEmitters; ++i) {
    int commands[2], results[2];
    if (pipe(commands) != 0 || pipe(results) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
      close(commands[1]);
      close(results[0]);
      emitter_main(commands[0], results[1]);
    }
    close(commands[0]);
    close(results[1]);
    emitters.push_back({pid, commands[1], results[0]});
  }

  const auto& api = etw::sys::trace_api();
  etw::TraceProperties properties{};
  properties.buffer_size = sizeof properties;
  properties.flags = etw::kWnodeFlagTracedGuid;
  properties.log_file_mode = etw::kRealTimeMode;
  properties.logger_name_offset = etw::kPropertiesSize;
  etw::sys::TraceHandle session = 0;
  if (api.start_trace(&session, "BenchSession", &properties) != 0 ||
      api.enable_trace_ex2(session, &etw::guids::kDxgKrnl, etw::kControlCodeEnableProvider,
                           etw::kTraceLevelInformation, 0, 0, 0, nullptr) != 0) {
    std::fprintf(stderr, "cannot start the session\n");
    return 1;
  }

  auto state = etw::make_shared_state(etw::make_sys_log(), 0);
  state->target_name->value = "bench_delivery";  // the emitters are this program
  char name[] = "BenchSession";
  etw::TraceLogfile logfile{};
  logfile.LoggerName = name;
  logfile.ProcessTraceMode = etw::kProcessTraceModeRealTime | etw::kProcessTraceModeEventRecord;
  logfile.EventRecordCallback = on_event;
  logfile.BufferCallback = etw::on_buffer;
  logfile.Context = const_cast<etw::SharedState*>(state.get());
  etw::sys::TraceHandle trace = api.open_trace(&logfile);
  if (trace == etw::sys::kInvalidProcessTraceHandle) return 1;
  latencies.reserve(kEmitters * kPacedRatePerEmitter * 3);
  std::thread processing([&] { api.process_trace(&trace, 1, nullptr, nullptr); });

  auto start_phase = [&](char phase) {
    for (const Emitter& e : emitters)
      (void)!write(e.commands, &phase, 1);
  };

  // Flood: the rate of delivery in the middle of the phase, away from its start and end.
  const uint64_t before_flood = delivered.load();
  start_phase('F');
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint64_t flood_before = delivered.load();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kPhase - std::chrono::milliseconds(400));
  const uint64_t flood_after = delivered.load();
  const double flood_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const double flood_rate = static_cast<double>(flood_after - flood_before) / flood_seconds;
  const PhaseCounts flooded = collect(emitters);
  settle(before_flood + flooded.reached);  // what waits in the buffers is delivered first

  // Paced: every event counts, from the first to the last.
  const uint64_t paced_before = delivered.load();
  measuring_latency = true;
  start_phase('P');
  const PhaseCounts paced = collect(emitters);
  settle(paced_before + paced.reached);
  measuring_latency = false;
  const uint64_t paced_delivered = delivered.load() - paced_before;

  for (const Emitter& e : emitters) {
    close(e.commands);
    close(e.results);
  }
  for (const Emitter& e : emitters)
    waitpid(e.pid, nullptr, 0);
  api.close_trace(trace);
  processing.join();
  api.control_trace(session, nullptr, &properties, etw::kTraceControlStop);
  std::filesystem::remove_all(runtime);

  std::sort(latencies.begin(), latencies.end());
  auto percentile = [&](size_t p) {
    return latencies.empty() ? 0 : latencies[latencies.size() * p / 100] / 10.0;
  };
  const double delivered_percent =
      paced.offered == 0 ? 0 : 100.0 * static_cast<double>(paced_delivered) / paced.offered;
  std::printf("load average (1 min): %.2f at the start, %.2f at the end\n", load_at_start,
              load_average());
  std::printf("emitters: %d\n", kEmitters);
  std::printf("flood: %.0f events/s delivered; %llu offered, %llu dropped at full buffers\n",
              flood_rate, static_cast<unsigned long long>(flooded.offered),
              static_cast<unsigned long long>(flooded.dropped));
  std::printf(
      "paced: %d events/s offered in ticks of %lld us; %llu offered, %llu delivered, "
      "%llu dropped at full buffers\n",
      kEmitters * kPacedRatePerEmitter, static_cast<long long>(kTick.count()),
      static_cast<unsigned long long>(paced.offered),
      static_cast<unsigned long long>(paced_delivered),
      static_cast<unsigned long long>(paced.dropped));
  std::printf("paced latency: p50 %.1f us, p90 %.1f us, max %.1f us over %zu events\n",
              percentile(50), percentile(90), latencies.empty() ? 0 : latencies.back() / 10.0,
              latencies.size());
  std::printf("events_per_second: %.0f\n", flood_rate);
  std::printf("p99_latency_us: %.1f\n", percentile(99));
  std::printf("delivered_percent: %.3f\n", delivered_percent);
  return 0;
}
