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

// The system's form of the call in ResultFileCalls.
etw::Result<Placed, RecordingError> move_without_replacing(const std::filesystem::path& from,
                                                           const std::filesystem::path& to);

// Makes `path` as a new file holding `bytes` on disk, written through `calls` where the system
// has a seam for it; Taken when a file of that name exists. A write or flush that fails once
// the file took a byte leaves it as far as it was written: the error is incomplete, with
// `path`. A file that took no byte is removed.
etw::Result<Placed, RecordingError> write_new_keeping(const std::filesystem::path& path,
                                                      std::string_view bytes,
                                                      const ResultFileCalls& calls);

void remove_file(const std::filesystem::path& path);

}  // namespace velmora::os
