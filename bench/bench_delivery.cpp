// Delivery of present events from emitter processes through the trace system to the capture's
// callback: throughput while emitters send as fast as they can, and the latency from send to
// callback while they send at a steady rate below saturation.
//
// Prints the details first and, as its last two lines:
//   events_per_second: N
//   p99_latency_us: N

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
  delivered.fetch_add(1, std::memory_order_relaxed);
  if (measuring_latency.load(std::memory_order_relaxed)) {
    latencies.push_back(now_filetime() - record->timestamp);
  }
}

// An emitter process: waits for a phase letter on its pipe, runs the phase, and repeats until
// the pipe closes. 'F' floods, 'P' paces.
[[noreturn]] void emitter_main(int commands) {
  etw::sys::PresentEmitter emitter;
  char phase;
  while (read(commands, &phase, 1) == 1) {
    const auto start = Clock::now();
    const auto end = start + kPhase;
    if (phase == 'F') {
      while (Clock::now() < end)
        emitter.emit(etw::guids::kDxgKrnl, 166);
    } else {
      const auto period = std::chrono::nanoseconds(1'000'000'000 / kPacedRatePerEmitter);
      for (auto next = start; next < end; next += period) {
        while (Clock::now() < next) {
        }
        emitter.emit(etw::guids::kDxgKrnl, 166);
      }
    }
  }
  _exit(0);
}

}  // namespace

int main() {
  char runtime[] = "/tmp/velmora-bench-XXXXXX";
  if (mkdtemp(runtime) == nullptr) return 1;
  setenv("XDG_RUNTIME_DIR", runtime, 1);

  // The emitters are forked before any thread exists.
  std::vector<int> commands;
  std::vector<pid_t> children;
  for (int i = 0; i < kEmitters; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[1]);
      emitter_main(fds[0]);
    }
    close(fds[0]);
    commands.push_back(fds[1]);
    children.push_back(pid);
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
  if (api.get_last_error() != 0) return 1;
  latencies.reserve(kEmitters * kPacedRatePerEmitter * 4);
  std::thread processing([&] { api.process_trace(&trace, 1, nullptr, nullptr); });

  auto run_phase = [&](char phase) {
    for (int fd : commands)
      (void)!write(fd, &phase, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // ramp-up
    const uint64_t before = delivered.load();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(kPhase - std::chrono::milliseconds(400));
    const uint64_t after = delivered.load();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the phase ends
    return static_cast<double>(after - before) / seconds;
  };

  const double flood_rate = run_phase('F');
  measuring_latency = true;
  const double paced_rate = run_phase('P');
  measuring_latency = false;

  for (int fd : commands)
    close(fd);
  for (pid_t pid : children)
    waitpid(pid, nullptr, 0);
  api.close_trace(trace);
  processing.join();
  api.control_trace(session, nullptr, &properties, etw::kTraceControlStop);
  std::filesystem::remove_all(runtime);

  std::sort(latencies.begin(), latencies.end());
  const double p50 = latencies.empty() ? 0 : latencies[latencies.size() / 2] / 10.0;
  const double p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100] / 10.0;
  std::printf("emitters: %d\n", kEmitters);
  std::printf("flood: %.0f events/s delivered\n", flood_rate);
  std::printf("paced: %d events/s offered, %.0f delivered, %zu latencies, p50 %.1f us\n",
              kEmitters * kPacedRatePerEmitter, paced_rate, latencies.size(), p50);
  std::printf("events_per_second: %.0f\n", flood_rate);
  std::printf("p99_latency_us: %.1f\n", p99);
  return 0;
}
