#include "controls/result_file.hpp"

#include <system_error>

#include "controls/result_file_os.hpp"

namespace velmora {

std::string result_file_name(int64_t unix_seconds) {
  return "log" + std::to_string(unix_seconds) + ".csv";
}

etw::Result<std::filesystem::path, RecordingError> write_result_file(std::string_view bytes,
                                                                     int64_t unix_seconds) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec) / kResultFolder;
  if (ec) return etw::err(RecordingError{ec.message()});
  if (auto failure = os::ensure_folder(folder)) return etw::err(*failure);

  auto temp = os::write_temp_file(folder, result_file_name(unix_seconds), bytes);
  if (!temp) return etw::err(temp.error());
  for (int64_t seconds = unix_seconds;; ++seconds) {
    std::filesystem::path path = folder / result_file_name(seconds);
    auto placed = os::move_without_replacing(temp.value(), path);
    if (!placed) {
      os::remove_file(temp.value());
      return etw::err(placed.error());
    }
    if (placed.value() == os::Placed::Moved) return path;
  }
}

}  // namespace velmora
