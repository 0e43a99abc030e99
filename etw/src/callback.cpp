// The event-record callback: names processes on their first present event and records the
// present events of the target's processes.

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "etw/capture.hpp"
#include "etw/error.hpp"
#include "etw/provider.hpp"
#include "etw/sys.hpp"

namespace etw {

namespace {

// Room for the UTF-8 form of a path of the system's 260 UTF-16 units (each takes at most
// three bytes).
constexpr uint32_t kImagePathSize = 3 * 260;
// The same for the longest path the system gives (32,767 UTF-16 units), and its zero.
constexpr uint32_t kLongestImagePathSize = 3 * 32'767 + 1;

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    bool overlong =
        (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// The process's image path into a buffer of `size` bytes at first; a buffer too small for it
// is followed by a larger one, up to the longest path the system has. The last error on failure.
Result<std::string, uint32_t> image_path_of(sys::ProcessHandle process) {
  const auto& api = sys::process_api();
  std::string path(kImagePathSize, '\0');
  for (;;) {
    std::fill(path.begin(), path.end(), '\0');
    const auto size = static_cast<uint32_t>(path.size());
    if (api.get_process_image_file_name(process, path.data(), size) != 0) {
      path.resize(std::char_traits<char>::length(path.data()));
      return path;
    }
    const uint32_t error = api.get_last_error();
    if (error != status::kInsufficientBuffer || size >= kLongestImagePathSize) return err(error);
    path.resize(std::min<size_t>(2 * path.size(), kLongestImagePathSize));
  }
}

// A failed naming is logged once for a process, until the process is forgotten (pruned, or
// every process at a provider switch), so a process that presents on and on fills no log.
void log_naming_failure(const SharedState& state, uint32_t pid, uint32_t code) {
  {
    std::lock_guard lock(state.naming_failures->mutex);
    if (!state.naming_failures->value.insert(pid).second) return;
  }
  log_api_result(code, "QueryProcessName", state.sys_log);
}

// The image file name of a process, queried through the system; no value when the process
// cannot be opened or its path is not UTF-8. Called with process_locks held shared.
std::optional<std::string> query_process_name(const SharedState& state, uint32_t pid) {
  const auto& api = sys::process_api();
  sys::ProcessHandle process = api.open_process(sys::kProcessQueryLimitedInformation, 0, pid);
  if (process == nullptr) return std::nullopt;

  std::optional<std::string> name;
  if (pid != 0) {
    auto path = image_path_of(process);
    if (!path) {
      log_naming_failure(state, pid, path.error());
    } else if (is_valid_utf8(path.value())) {
      name = file_name_of(path.value());
    }
  }
  if (api.close_handle(process) == 0) {
    log_api_result(api.get_last_error(), "CloseHandle", state.sys_log);
  }
  return name;
}

bool counts_after_start(const SharedState& state, int64_t timestamp) {
  std::shared_lock lock(state.start_time_us->mutex);
  return timestamp / 10 >= state.start_time_us->value + kEpochDifferenceUs;
}

void record_event(const SharedState& state, uint32_t pid, const std::string& name, uint16_t id,
                  int64_t timestamp) {
  std::lock_guard lock(state.process_records->mutex);
  ProcessRecord& record = state.process_records->value[pid];
  record.events.push_back({id, timestamp});
  if (record.events.size() > kMaxRecordedEvents) record.events.pop_front();
  if (!record.image_name) record.image_name = name;
}

void name_process(const SharedState& state, uint32_t pid, uint16_t id) {
  {
    std::unique_lock lock(state.process_locks->mutex);
    state.process_locks->value.try_emplace(pid);
  }
  std::optional<std::string> name;
  {
    std::shared_lock lock(state.process_locks->mutex);
    auto entry = state.process_locks->value.find(pid);
    if (entry == state.process_locks->value.end()) return;
    { std::lock_guard process_lock(entry->second); }
    name = query_process_name(state, pid);
  }
  if (!name) return;
  {
    std::lock_guard lock(state.naming_failures->mutex);
    state.naming_failures->value.erase(pid);
  }
  std::unique_lock lock(state.process_names->mutex);
  state.process_names->value.insert_or_assign(pid, ProcessName{std::move(*name), id});
}

}  // namespace

bool is_present_event(const Guid& provider, uint16_t id) {
  if (provider == guids::kDxgKrnl) return id == 166;
  if (provider == guids::kD3D9) return id == 1;
  if (provider == guids::kDxgi) return id == 42;
  return provider == guids::kDwmCore;
}

void ETW_CALLBACK on_event_record(EventRecord* event) {
  const uint16_t id = event_id(*event);
  if (!is_present_event(event_provider(*event), id)) return;
  const auto& state = *static_cast<const SharedState*>(event_context(*event));
  const uint32_t pid = event_pid(*event);
  const int64_t timestamp = event_timestamp(*event);

  {
    std::shared_lock names(state.process_names->mutex);
    auto named = state.process_names->value.find(pid);
    if (named != state.process_names->value.end()) {
      const std::string& name = named->second.name;
      bool is_target;
      {
        std::shared_lock target(state.target_name->mutex);
        is_target = name == state.target_name->value;
      }
      if (is_target && counts_after_start(state, timestamp)) {
        record_event(state, pid, name, id, timestamp);
      }
      return;
    }
  }
  name_process(state, pid, id);
}

unsigned long ETW_CALLBACK on_buffer(TraceLogfile*) {
  return 1;
}

}  // namespace etw
