// The trace system of the test build velmora_scripted: the session and the consumer start, and
// the trace processing delivers the present events of one real process at 60 frames a second
// while that process runs, and makes it the target once the capture has named it. The process is
// the one whose id VELMORA_SCRIPTED_PID gives (a test starts it), else this program itself. Only
// the trace calls are scripted: the capture names and checks the process through the system's
// own process calls. Installed before main runs, so the program itself is unchanged.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

#include "etw/capture.hpp"
#include "etw/provider.hpp"
#include "etw/state.hpp"
#include "etw/sys.hpp"
#include "etw/trace_layout.hpp"

namespace {

using namespace std::chrono;

constexpr int64_t kFrame100ns = 166'667;                        // 60 frames a second
constexpr int64_t kUnixEpochIn100ns = 116'444'736'000'000'000;  // 1970 counted from 1601

std::mutex g_mutex;
etw::Guid g_provider{};  // the provider enabled last
etw::TraceLogfile* g_logfile = nullptr;
std::atomic<bool> g_closed{false};

int64_t system_time_100ns() {
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100 +
         kUnixEpochIn100ns;
}

// The process whose events are delivered, watched so that its events stop when it ends.
class Presenter {
 public:
  Presenter() : pid_(chosen_pid()) {
#ifdef _WIN32
    process_ = OpenProcess(SYNCHRONIZE, FALSE, pid_);
#endif
  }
  ~Presenter() {
#ifdef _WIN32
    if (process_) CloseHandle(process_);
#endif
  }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  uint32_t pid() const {
    return pid_;
  }
  bool has_ended() const {
#ifdef _WIN32
    return process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
#else
    return ::kill(static_cast<pid_t>(pid_), 0) != 0 && errno == ESRCH;
#endif
  }

 private:
  static uint32_t chosen_pid() {
    if (const char* given = std::getenv("VELMORA_SCRIPTED_PID"); given && *given)
      return static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<uint32_t>(getpid());
#endif
  }

  uint32_t pid_;
#ifdef _WIN32
  // Held open, as a system tool watching a game would: the ended process stays queryable, with
  // its exit code, until this program ends.
  HANDLE process_ = nullptr;
#endif
};

// The name the capture gave the process, once it has named it.
std::optional<std::string> name_of(const etw::SharedState& state, uint32_t pid) {
  std::shared_lock lock(state.process_names->mutex);
  auto named = state.process_names->value.find(pid);
  if (named == state.process_names->value.end()) return std::nullopt;
  return named->second.name;
}

// The present event id each provider's events carry.
uint16_t present_event_id(const etw::Guid& provider) {
  if (provider == etw::guids::kDxgKrnl) return 166;
  if (provider == etw::guids::kD3D9) return 1;
  if (provider == etw::guids::kDxgi) return 42;
  return 0;
}

etw::EventRecord present_event(uint32_t pid, const etw::Guid& provider, int64_t timestamp,
                               void* context) {
  etw::EventRecord record{};
#ifdef _WIN32
  record.EventHeader.ProcessId = pid;
  record.EventHeader.TimeStamp.QuadPart = timestamp;
  std::memcpy(&record.EventHeader.ProviderId, &provider, sizeof provider);
  record.EventHeader.EventDescriptor.Id = present_event_id(provider);
  record.UserContext = context;
#else
  record.process_id = pid;
  record.timestamp = timestamp;
  record.provider_id = provider;
  record.event_id = present_event_id(provider);
  record.user_context = context;
#endif
  return record;
}

uint32_t start_trace(etw::sys::TraceHandle* handle, const char*, void*) {
  *handle = 1;
  return 0;
}
uint32_t control_trace(etw::sys::TraceHandle, const char*, void*, uint32_t) {
  return 4201;  // no session of that name is running
}
uint32_t enable_trace_ex2(etw::sys::TraceHandle, const etw::Guid* provider, uint32_t code, uint8_t,
                          uint64_t, uint64_t, uint32_t, void*) {
  if (code == etw::kControlCodeEnableProvider) {
    std::lock_guard lock(g_mutex);
    g_provider = *provider;
  }
  return 0;
}
etw::sys::TraceHandle open_trace(void* logfile) {
  std::lock_guard lock(g_mutex);
  g_logfile = static_cast<etw::TraceLogfile*>(logfile);
  return 2;
}

// Presents on a fixed schedule until the consumer is closed; the timestamps follow the schedule
// itself, so the intervals are exact however the sleeps fall.
uint32_t process_trace(etw::sys::TraceHandle*, uint32_t, void*, void*) {
  etw::EventRecordCallback callback = nullptr;
  void* context = nullptr;
  {
    std::lock_guard lock(g_mutex);
    if (g_logfile == nullptr) return 6;  // invalid handle
    callback = g_logfile->EventRecordCallback;
    context = g_logfile->Context;
  }
  // The control panel would set the target when the user picks the program; here it is set
  // once the capture has named the process.
  auto& state = *static_cast<etw::SharedState*>(context);
  const Presenter presenter;
  bool target_set = false;
  const auto start = steady_clock::now();
  const int64_t first = system_time_100ns();
  for (int64_t frame = 0; !g_closed.load(); ++frame) {
    std::this_thread::sleep_until(start + nanoseconds(frame * kFrame100ns * 100));
    if (presenter.has_ended()) continue;  // an ended process presents nothing
    etw::Guid provider;
    {
      std::lock_guard lock(g_mutex);
      provider = g_provider;
    }
    etw::EventRecord record =
        present_event(presenter.pid(), provider, first + frame * kFrame100ns, context);
    callback(&record);
    if (!target_set) {
      if (auto name = name_of(state, presenter.pid())) {
        std::unique_lock lock(state.target_name->mutex);
        state.target_name->value = *name;
        target_set = true;
      }
    }
  }
  return 0;
}
uint32_t close_trace(etw::sys::TraceHandle) {
  g_closed = true;
  return 0;
}
uint32_t trace_last_error() {
  return 0;
}

const etw::sys::TraceApi kScriptedTrace{start_trace,   control_trace, enable_trace_ex2, open_trace,
                                        process_trace, close_trace,   trace_last_error};

[[maybe_unused]] const bool kInstalled = [] {
  etw::sys::set_trace_api(&kScriptedTrace);
  return true;
}();

}  // namespace
