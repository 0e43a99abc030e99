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

// This process's number, which keeps its temporary files apart from other processes'.
unsigned long process_id();

// The system's forms of the calls in ResultFileCalls.
etw::Result<Placed, RecordingError> move_without_replacing(const std::filesystem::path& from,
                                                           const std::filesystem::path& to);
etw::Result<Placed, RecordingError> write_new(const std::filesystem::path& path,
                                              std::string_view bytes);

void remove_file(const std::filesystem::path& path);

}  // namespace velmora::os
