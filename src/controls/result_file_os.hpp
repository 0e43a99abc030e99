#pragma once
// The system's part of writing result files (one implementation per system:
// result_file_posix.cpp, result_file_win.cpp).

#include <filesystem>
#include <optional>
#include <string_view>

#include "controls/result_file.hpp"

namespace velmora::os {

// Makes `folder` when nothing of that name exists; one made by someone else meanwhile serves.
std::optional<RecordingError> ensure_folder(const std::filesystem::path& folder);

// A new hidden file in `folder`, named after `name`, holding `bytes` on disk, closed. On an error
// nothing is left behind.
etw::Result<std::filesystem::path, RecordingError> write_temp_file(
    const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

enum class Placed : uint8_t { Moved, Taken };
// Gives the file `from` the name `to`; Taken, and nothing moved, when a file of that name
// exists: an existing file is never replaced.
etw::Result<Placed, RecordingError> move_without_replacing(const std::filesystem::path& from,
                                                           const std::filesystem::path& to);

void remove_file(const std::filesystem::path& path);

}  // namespace velmora::os
