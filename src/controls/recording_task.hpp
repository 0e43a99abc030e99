#pragma once
// One recording in progress: the channel that feeds it frame rates and its background task.

#include <future>
#include <optional>
#include <string>

#include "controls/result_file.hpp"
#include "etw/result.hpp"
#include "runtime/channel.hpp"

namespace velmora {

// The summary to report, or the error.
using RecordingResult = etw::Result<std::string, RecordingError>;

struct RecordingTask {
  Sender<double> samples;  // closing it tells the task to finish
  std::optional<std::future<RecordingResult>> handle;

  // Closes the channel, then waits for the task; no value when there is no task.
  std::optional<RecordingResult> finish();
};

}  // namespace velmora
