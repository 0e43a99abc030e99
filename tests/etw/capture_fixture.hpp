/*
 * Holds a system log, the shared capture state built from it with start kStartUs, and a
 * FakeProcesses table. Its helpers feed synthetic events to on_event_record and read the state
 * back under its locks.
 */
#pragma once
// A SharedState with a fake process table, and present events to feed the callback.

#include <cstdint>
#include <mutex>
#include <string>

#include "etw/capture.hpp"
#include "etw/provider.hpp"
#include "fake_process_api.hpp"

namespace etw::testing {

inline constexpr int64_t kStartUs = 1'700'000'000'000'000;  // start of the measurement
// The first timestamp (100-ns units since 1601) that counts after kStartUs.
inline constexpr int64_t kStartTicks = (kStartUs + kEpochDifferenceUs) * 10;

struct CaptureFixture {
  // log is declared before state, so it is built first and can be handed to make_shared_state.
  SysLog log = make_sys_log();
  SharedStateHandle state = make_shared_state(log, kStartUs);
  FakeProcesses processes;

  void set_target(std::string name) {
    // Takes an exclusive lock because it writes; name_of only reads and takes a shared lock.
    std::unique_lock lock(state->target_name->mutex);
    state->target_name->value = std::move(name);
  }

  void deliver(uint32_t pid, int64_t timestamp, Guid provider = guids::kDxgKrnl,
               uint16_t id = 166) {
    EventRecord event =
        make_event_record(pid, timestamp, provider, id, const_cast<SharedState*>(state.get()));
    on_event_record(&event);
  }

  size_t recorded(uint32_t pid) {
    std::lock_guard lock(state->process_records->mutex);
    auto it = state->process_records->value.find(pid);
    return it == state->process_records->value.end() ? 0 : it->second.events.size();
  }

  bool has_record(uint32_t pid) {
    std::lock_guard lock(state->process_records->mutex);
    return state->process_records->value.contains(pid);
  }

  std::string name_of(uint32_t pid) {
    std::shared_lock lock(state->process_names->mutex);
    auto it = state->process_names->value.find(pid);
    // Gives "<unnamed>" for a pid with no entry, which is the text the tests check for.
    return it == state->process_names->value.end() ? "<unnamed>" : it->second.name;
  }
};

}  // namespace etw::testing
