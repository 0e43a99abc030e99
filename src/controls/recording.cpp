/*
 * Runs a recording. start_recording opens a channel and starts write_result_log on a thread of its
 * own. That thread drains the channel until it closes, keeps the finite values and writes them as
 * comma-separated text to a result file. The caller sends frame rates through the returned sender,
 * and RecordingTask::finish closes it and collects the outcome: the summary text, or a
 * RecordingError that the two line functions turn into log and console messages.
 */
#include "controls/recording.hpp"

#include <chrono>
#include <cmath>
#include <future>
#include <vector>

#include "app/console.hpp"
#include "controls/number_text.hpp"
#include "controls/quoted_text.hpp"
#include "controls/summary.hpp"
#include "etw/thread_name.hpp"

namespace velmora {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int64_t unix_seconds_now() {
  using namespace std::chrono;
  // Whole seconds since the epoch name the result file; write_result_file moves to the next free
  // second when that name is taken.
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string quoted_path(const std::filesystem::path& path) {
  // u8string yields the path's UTF-8 bytes whatever the system's native path encoding.
  const std::u8string utf8 = path.u8string();
  return quoted_text(std::string(utf8.begin(), utf8.end()));
}

// "<path>: <reason>", or the reason alone where no path is known.
std::string where_and_why(const RecordingError& error) {
  if (error.path.empty()) return error.text;
  return quoted_path(error.path) + ": " + error.text;
}

}  // namespace

RecordingResult write_result_log(Receiver<double> receiver, RatingText rating,
                                 std::string target_name, bool without_bom) {
  std::string values_text;
  std::vector<double> samples;
  // Every value, the last one included, is followed by a comma.
  while (std::optional<double> value = receiver.recv()) {
    // Infinities and NaN are left out of both the file and the summary.
    if (!std::isfinite(*value)) continue;
    values_text += two_decimals(*value);
    values_text += ',';
    samples.push_back(*value);
  }
  if (samples.empty()) return std::string(kEmptyRecordingText);

  std::string bytes = without_bom ? std::string() : std::string(kByteOrderMark);
  bytes += values_text;
  auto path = write_result_file(bytes, unix_seconds_now());
  if (!path) return etw::err(path.error());
  // The path goes to the console quoted and escaped, so spaces or control characters in it stay
  // visible.
  print_line(quoted_path(path.value()));

  return std::string(kWrittenText) + "\n" + summarize_samples(rating, target_name, samples);
}

std::string unsaved_recording_log_line(const RecordingError& error) {
  return (error.incomplete ? kPartlyWrittenText : kNotWrittenText) + where_and_why(error);
}

std::string unsaved_recording_console_line(const RecordingError& error) {
  return (error.incomplete ? "has written an incomplete result file: "
                           : "has failed to write a result file: ") +
         where_and_why(error);
}

RecordingTask start_recording(RatingText rating, std::string target_name, bool without_bom) {
  auto [samples, receiver] = make_channel<double>();
  // The lambda takes ownership of the receiver and the texts so they outlive this call.
  // std::launch::async starts a new thread, and the returned future's destructor waits for that
  // thread to finish.
  auto handle =
      std::async(std::launch::async, [receiver = std::move(receiver), rating = std::move(rating),
                                      target_name = std::move(target_name), without_bom]() mutable {
        etw::name_this_thread("recording");
        return write_result_log(std::move(receiver), std::move(rating), std::move(target_name),
                                without_bom);
      });
  return RecordingTask{std::move(samples), std::move(handle)};
}

}  // namespace velmora
