#include "controls/result_file.hpp"

#include <atomic>
#include <cerrno>
#include <system_error>

#include "controls/result_file_os.hpp"

namespace velmora {

namespace {

// A new hidden file in `folder`, named after `name`, holding `bytes` on disk. Made exclusively,
// so it is never someone else's; on an error nothing is left behind.
etw::Result<std::filesystem::path, RecordingError> write_temp_file(
    const std::filesystem::path& folder, const std::string& name, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path = folder / ("." + name + "." + std::to_string(os::process_id()) +
                                           "." + std::to_string(counter++) + ".tmp");
    auto written = os::write_new(path, bytes);
    if (!written) return etw::err(written.error());
    if (written.value() == Placed::Done) return path;
  }
  return etw::err(RecordingError{std::generic_category().message(EEXIST)});
}

// For a file system that can neither rename without replacing nor link: the first free name
// from `seconds` on, made exclusively and written anew.
std::optional<std::filesystem::path> write_anew(const std::filesystem::path& folder,
                                                std::string_view bytes, int64_t seconds,
                                                const ResultFileCalls& calls) {
  for (;; ++seconds) {
    std::filesystem::path path = folder / result_file_name(seconds);
    auto written = calls.write_new(path, bytes);
    if (!written) return std::nullopt;
    if (written.value() == Placed::Done) return path;
  }
}

}  // namespace

ResultFileCalls system_result_file_calls() {
  return {.move_without_replacing = os::move_without_replacing, .write_new = os::write_new};
}

std::string result_file_name(int64_t unix_seconds) {
  return "log" + std::to_string(unix_seconds) + ".csv";
}

etw::Result<std::filesystem::path, RecordingError> write_result_file(std::string_view bytes,
                                                                     int64_t unix_seconds,
                                                                     const ResultFileCalls& calls) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec) / kResultFolder;
  if (ec) return etw::err(RecordingError{ec.message()});
  if (auto failure = os::ensure_folder(folder)) return etw::err(*failure);

  auto temp = write_temp_file(folder, result_file_name(unix_seconds), bytes);
  if (!temp) return etw::err(temp.error());
  const std::filesystem::path& finished = temp.value();
  for (int64_t seconds = unix_seconds;; ++seconds) {
    std::filesystem::path path = folder / result_file_name(seconds);
    auto placed = calls.move_without_replacing(finished, path);
    if (placed && placed.value() == Placed::Done) return path;
    if (placed) continue;  // that second is taken
    // The values are complete: they are kept, under their own name or the temporary one.
    std::optional<std::filesystem::path> written = write_anew(folder, bytes, seconds, calls);
    if (!written) return finished;
    os::remove_file(finished);
    return *written;
  }
}

}  // namespace velmora
