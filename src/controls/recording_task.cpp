#include "controls/recording_task.hpp"

namespace velmora {

std::optional<RecordingResult> RecordingTask::finish() {
  samples.close();  // a task never ends while its channel is open, so close before waiting
  if (!handle) return std::nullopt;
  RecordingResult result = handle->get();
  handle.reset();
  return result;
}

}  // namespace velmora
