/*
 * Moves the trace session from its current provider to another. It resets the measurement start
 * time and disables the old provider. It then clears the known process names, records, naming
 * failures and waiting frame intervals, enables the new provider and records it as current.
 */
#include "app/loop/provider_switch.hpp"

#include <mutex>
#include <shared_mutex>
#include <string>

#include "app/clock.hpp"
#include "app/console.hpp"

namespace velmora {

namespace {

void restart_measurement(const etw::SharedState& shared) {
  // When the current time cannot be read, the old start time stays and only a line is printed.
  if (auto now = unix_time_us()) {
    std::unique_lock lock(shared.start_time_us->mutex);
    shared.start_time_us->value = *now;
  } else {
    print_line("failed to convert since the epoch");
  }
}

void forget_processes_and_intervals(const etw::SharedState& shared,
                                    etw::Locked<std::deque<double>>& fps_queue) {
  {
    std::unique_lock lock(shared.process_names->mutex);
    shared.process_names->value.clear();
  }
  {
    std::lock_guard lock(shared.process_records->mutex);
    shared.process_records->value.clear();
  }
  {
    std::lock_guard lock(shared.naming_failures->mutex);
    shared.naming_failures->value.clear();
  }
  std::lock_guard lock(fps_queue.mutex);
  fps_queue.value.clear();
}

}  // namespace

void switch_provider(ProviderSwitch target, etw::Provider next) {
  // The start time is reset before the disable, so it changes even when the disable then ends the
  // switch.
  restart_measurement(target.shared);
  const etw::Provider old = target.current_provider;
  if (!target.session.disable_provider(etw::guid(old))) return;
  etw::log_line(*target.shared.sys_log,
                "provider(" + std::string(etw::name(old)) + "): を正常に無効にしました");

  forget_processes_and_intervals(target.shared, target.fps_queue);

  if (!target.session.enable_provider(etw::guid(next))) return;
  etw::log_line(*target.shared.sys_log,
                "provider(" + std::string(etw::name(next)) + "): を正常に有効にしました");
  target.current_provider = next;
}

}  // namespace velmora
