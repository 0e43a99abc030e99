// The trace system of the test build velmora_scripted: the session and the consumer start, and
// the trace processing delivers the present events of one program presenting at 60 frames a
// second, "scripted_game.exe", which it makes the target. Installed before main runs, so the
// program itself is unchanged.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "etw/capture.hpp"
#include "etw/provider.hpp"
#include "etw/state.hpp"
#include "etw/sys.hpp"
#include "etw/trace_layout.hpp"

namespace {

using namespace std::chrono;

constexpr uint32_t kGamePid = 4242;
constexpr const char* kGameName = "scripted_game.exe";
constexpr const char* kGamePath = "\\Device\\HarddiskVolume1\\Games\\scripted_game.exe";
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

// The present event id each provider's events carry.
uint16_t present_event_id(const etw::Guid& provider) {
  if (provider == etw::guids::kDxgKrnl) return 166;
  if (provider == etw::guids::kD3D9) return 1;
  if (provider == etw::guids::kDxgi) return 42;
  return 0;
}

etw::EventRecord present_event(const etw::Guid& provider, int64_t timestamp, void* context) {
  etw::EventRecord record{};
#ifdef _WIN32
  record.EventHeader.ProcessId = kGamePid;
  record.EventHeader.TimeStamp.QuadPart = timestamp;
  std::memcpy(&record.EventHeader.ProviderId, &provider, sizeof provider);
  record.EventHeader.EventDescriptor.Id = present_event_id(provider);
  record.UserContext = context;
#else
  record.process_id = kGamePid;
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
  // once the first event has named the process.
  auto& state = *static_cast<etw::SharedState*>(context);
  bool target_set = false;
  const auto start = steady_clock::now();
  const int64_t first = system_time_100ns();
  for (int64_t frame = 0; !g_closed.load(); ++frame) {
    std::this_thread::sleep_until(start + nanoseconds(frame * kFrame100ns * 100));
    etw::Guid provider;
    {
      std::lock_guard lock(g_mutex);
      provider = g_provider;
    }
    etw::EventRecord record = present_event(provider, first + frame * kFrame100ns, context);
    callback(&record);
    if (!target_set) {
      std::unique_lock lock(state.target_name->mutex);
      state.target_name->value = kGameName;
      target_set = true;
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

int g_process_token = 0;
etw::sys::ProcessHandle open_process(uint32_t, int, uint32_t pid) {
  return pid == kGamePid ? &g_process_token : nullptr;
}
uint32_t get_process_image_file_name(etw::sys::ProcessHandle, char* buffer, uint32_t size) {
  const size_t length = std::strlen(kGamePath);
  if (length + 1 > size) return 0;
  std::memcpy(buffer, kGamePath, length + 1);
  return static_cast<uint32_t>(length);
}
int get_exit_code_process(etw::sys::ProcessHandle, uint32_t* exit_code) {
  *exit_code = etw::sys::kStillActive;
  return 1;
}
int close_handle(etw::sys::ProcessHandle) {
  return 1;
}
uint32_t process_last_error() {
  return 0;
}

const etw::sys::TraceApi kScriptedTrace{start_trace,   control_trace, enable_trace_ex2, open_trace,
                                        process_trace, close_trace,   trace_last_error};
const etw::sys::ProcessApi kScriptedProcess{open_process, get_process_image_file_name,
                                            get_exit_code_process, close_handle,
                                            process_last_error};

[[maybe_unused]] const bool kInstalled = [] {
  etw::sys::set_trace_api(&kScriptedTrace);
  etw::sys::set_process_api(&kScriptedProcess);
  return true;
}();

}  // namespace
