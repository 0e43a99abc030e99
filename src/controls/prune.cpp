#include "controls/prune.hpp"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "etw/sys.hpp"

namespace velmora {

namespace {

// Whether the process is still running; the exit code of one that is not. A process that cannot
// be opened or queried counts as ended with code 0.
uint32_t exit_code_of(uint32_t pid) {
  const etw::sys::ProcessApi& api = etw::sys::process_api();
  uint32_t exit_code = 0;
  etw::sys::ProcessHandle process =
      api.open_process(etw::sys::kProcessQueryLimitedInformation, 0, pid);
  api.get_exit_code_process(process, &exit_code);
  if (process != nullptr) api.close_handle(process);
  return exit_code;
}

// Fills exited_pids with the named processes that have ended.
void find_exited(const etw::SharedState& shared, std::vector<uint32_t>& exited_pids) {
  std::shared_lock names(shared.process_names->mutex);
  for (const auto& [pid, name] : shared.process_names->value) {
    std::shared_lock locks(shared.process_locks->mutex);
    auto own = shared.process_locks->value.find(pid);
    if (own == shared.process_locks->value.end()) continue;  // not examined in this build
    { std::lock_guard wait_for_naming(own->second); }
    const uint32_t exit_code = exit_code_of(pid);
    if (exit_code != etw::sys::kStillActive) {
      exited_pids.push_back(pid);
      etw::log_line(*shared.sys_log, "exitcode " + std::to_string(exit_code));
    }
  }
}

void remove_process(const etw::SharedState& shared, uint32_t pid) {
  {
    std::shared_lock names(shared.process_names->mutex);
    if (!shared.process_names->value.contains(pid)) return;
  }
  {
    std::unique_lock names(shared.process_names->mutex);
    auto removed = shared.process_names->value.extract(pid);
    if (!removed.empty()) {
      etw::log_line(*shared.sys_log,
                    std::to_string(pid) + ": " + removed.mapped().name + "が終了しています");
    }
  }
  {
    std::lock_guard records(shared.process_records->mutex);
    shared.process_records->value.erase(pid);
  }
  std::unique_lock locks(shared.process_locks->mutex);
  shared.process_locks->value.erase(pid);
}

// A process whose naming failed is in none of the maps: once it has ended, a later process under
// its id may have its own failure logged.
void forget_ended_naming_failures(const etw::SharedState& shared) {
  std::vector<uint32_t> failed;
  {
    std::lock_guard lock(shared.naming_failures->mutex);
    failed.assign(shared.naming_failures->value.begin(), shared.naming_failures->value.end());
  }
  for (uint32_t pid : failed) {
    if (exit_code_of(pid) == etw::sys::kStillActive) continue;
    std::lock_guard lock(shared.naming_failures->mutex);
    shared.naming_failures->value.erase(pid);
  }
}

}  // namespace

void prune_exited_processes(ConfigPage& page) {
  page.exited_pids.clear();
  find_exited(*page.shared, page.exited_pids);
  for (uint32_t pid : page.exited_pids)
    remove_process(*page.shared, pid);
  forget_ended_naming_failures(*page.shared);
}

}  // namespace velmora
