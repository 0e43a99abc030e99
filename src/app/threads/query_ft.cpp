/*
 * Once per kQueryPeriodUs the loop reads the target's frame interval from the shared capture
 * state, then publishes it: pushed onto the FPS queue and sent to the control panel, or, when none
 * is found, the queue is cleared. The stop flag is read at the top of each cycle, so a stop can
 * wait up to one period.
 */
#include "app/threads/query_ft.hpp"

#include <mutex>
#include <shared_mutex>

#include "app/console.hpp"
#include "app/threads/precise_sleep.hpp"
#include "etw/capture.hpp"

namespace velmora {

std::optional<double> query_frame_interval(const etw::SharedState& shared) {
  // All three locks are held for the whole scan, so the name lookup and the records seen belong to
  // one moment.
  std::shared_lock names(shared.process_names->mutex);
  std::shared_lock target(shared.target_name->mutex);
  std::lock_guard records(shared.process_records->mutex);
  const auto& process_names = shared.process_names->value;
  const std::string& target_name = shared.target_name->value;

  std::optional<double> result;
  for (auto& [pid, record] : shared.process_records->value) {
    auto name = process_names.find(pid);
    if (name == process_names.end() || name->second.name != target_name) continue;
    result = etw::frame_interval(record);
  }
  return result;
}

void publish_frame_interval(std::optional<double> interval, etw::Locked<std::deque<double>>& queue,
                            const std::function<void(double)>& send_frame_time) {
  if (!interval) {
    std::lock_guard lock(queue.mutex);
    queue.value.clear();
    return;
  }
  {
    std::lock_guard lock(queue.mutex);
    queue.value.push_back(*interval);
  }
  send_frame_time(*interval);
}

void query_ft_loop(etw::SharedStateHandle shared, FpsQueue queue, StopFlag stop,
                   std::function<void(double)> send_frame_time) {
  for (;;) {
    const auto start = MonoClock::now();
    if (stop->load()) break;
    publish_frame_interval(query_frame_interval(*shared), *queue, send_frame_time);
    sleep_rest_of_period(start, std::chrono::microseconds(kQueryPeriodUs));
  }
  print_line("fps_calculate thread is done");
}

}  // namespace velmora
