#include "controls/result_file.hpp"

#include <atomic>
#include <cerrno>
#include <system_error>

#include "controls/result_file_os.hpp"

namespace velmora {

namespace {

// A new hidden file in `folder`, named after `name`, holding `bytes` on disk. Made exclusively,
// so it is never someone else's; a write that fails part way keeps it as far as it was written.
etw::Result<std::filesystem::path, RecordingError> write_temp_file(
    const std::filesystem::path& folder, const std::string& name, std::string_view bytes,
    const ResultFileCalls& calls) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path = folder / ("." + name + "." + std::to_string(os::process_id()) +
                                           "." + std::to_string(counter++) + ".tmp");
    auto written = os::write_new_keeping(path, bytes, calls);
    if (!written) return etw::err(written.error());
    if (written.value() == Placed::Done) return path;
  }
  return etw::err(RecordingError{std::generic_category().message(EEXIST)});
}

// The system's write of a whole new file: on an error nothing is left behind.
etw::Result<Placed, RecordingError> write_whole_new(const std::filesystem::path& path,
                                                    std::string_view bytes) {
  auto written = os::write_new_keeping(path, bytes, system_result_file_calls());
  if (written || !written.error().incomplete) return written;
  os::remove_file(path);
  return etw::err(RecordingError{written.error().text});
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

// Gives the temporary file `finished` the first free result name from `seconds` on and returns
// where it is. Where the rename fails, `content` (what the file holds), if given, is written
// anew under that name; where that fails too, or there is no content to write, the temporary
// file keeps the values.
std::filesystem::path place(const std::filesystem::path& finished,
                            const std::filesystem::path& folder, int64_t seconds,
                            std::optional<std::string_view> content, const ResultFileCalls& calls) {
  for (;; ++seconds) {
    std::filesystem::path path = folder / result_file_name(seconds);
    auto placed = calls.move_without_replacing(finished, path);
    if (placed && placed.value() == Placed::Done) return path;
    if (placed) continue;  // that second is taken
    if (!content) return finished;
    std::optional<std::filesystem::path> written = write_anew(folder, *content, seconds, calls);
    if (!written) return finished;
    os::remove_file(finished);
    return *written;
  }
}

RecordingError concerning(RecordingError error, const std::filesystem::path& path) {
  error.path = path;
  return error;
}

}  // namespace

ResultFileCalls system_result_file_calls() {
#ifdef _WIN32
  return {.move_without_replacing = os::move_without_replacing, .write_new = write_whole_new};
#else
  return {.move_without_replacing = os::move_without_replacing,
          .write_new = write_whole_new,
          .write_some = os::system_file_write_calls().write_some};
#endif
}

std::string result_file_name(int64_t unix_seconds) {
  return "log" + std::to_string(unix_seconds) + ".csv";
}

etw::Result<std::filesystem::path, RecordingError> write_result_file(std::string_view bytes,
                                                                     int64_t unix_seconds,
                                                                     const ResultFileCalls& calls) {
  std::error_code ec;
  const std::filesystem::path work = std::filesystem::current_path(ec);
  if (ec) return etw::err(RecordingError{ec.message(), kResultFolder});
  const std::filesystem::path folder = work / kResultFolder;
  if (auto failure = os::ensure_folder(folder)) return etw::err(concerning(*failure, folder));

  auto temp = write_temp_file(folder, result_file_name(unix_seconds), bytes, calls);
  if (temp) return place(temp.value(), folder, unix_seconds, bytes, calls);
  RecordingError failure = temp.error();
  if (!failure.incomplete)
    return etw::err(concerning(failure, folder / result_file_name(unix_seconds)));
  // What was written is kept where the results are, and the error tells where.
  failure.path = place(failure.path, folder, unix_seconds, std::nullopt, calls);
  return etw::err(failure);
}

}  // namespace velmora
