#pragma once
// The state shared between the capture's callback, the frame-time query, the control panel
// and the event loop. Every handle has its own lock; whoever takes more than one takes them
// in the order process_names, process_locks, target_name, start_time_us, process_records,
// naming_failures, and the system log last.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "etw/locked.hpp"
#include "etw/syslog.hpp"

namespace etw {

struct PresentEvent {
  uint16_t event_id;
  int64_t timestamp;  // 100-ns units since 1601
};

inline constexpr size_t kMaxRecordedEvents = 1000;

struct ProcessRecord {
  std::optional<std::string> image_name;
  std::deque<PresentEvent> events;  // oldest first, at most kMaxRecordedEvents
  std::vector<double> intervals;    // scratch space of frame_interval
  uint16_t last_event_id = 0;
  int64_t last_timestamp = 0;
};

struct ProcessName {
  std::string name;
  uint16_t event_id;  // the event that caused the naming
};

using ProcessRecords = std::unordered_map<uint32_t, ProcessRecord>;
using ProcessNames = std::unordered_map<uint32_t, ProcessName>;
using ProcessLocks = std::unordered_map<uint32_t, std::mutex>;
// Processes whose naming failed and was logged: their later failures are not logged again.
using NamingFailures = std::unordered_set<uint32_t>;

struct SharedState {
  std::shared_ptr<Locked<ProcessRecords>> process_records;
  std::shared_ptr<RwLocked<ProcessNames>> process_names;
  std::shared_ptr<RwLocked<ProcessLocks>> process_locks;
  std::shared_ptr<RwLocked<std::string>> target_name;
  std::shared_ptr<RwLocked<int64_t>> start_time_us;  // microseconds since 1970
  SysLog sys_log;
  std::shared_ptr<Locked<NamingFailures>> naming_failures;
};
using SharedStateHandle = std::shared_ptr<const SharedState>;

// Empty maps, no target, the given start time.
SharedStateHandle make_shared_state(SysLog sys_log, int64_t start_time_us);

// Microseconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kEpochDifferenceUs = 11'644'473'600'000'000;

}  // namespace etw
