#pragma once
// Result files of recordings: "logs/log<seconds>.csv" under the working directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "etw/result.hpp"

namespace velmora {

// Why a recording wrote no result file: the file system's text.
struct RecordingError {
  std::string text;
};

inline constexpr const char* kResultFolder = "logs";

// "log1700000000.csv".
std::string result_file_name(int64_t unix_seconds);

#ifndef _WIN32
// Writes every byte to the open file `fd`, flushes it to disk and closes it. A failure of any
// of the three is returned; a write that accepts no byte is one.
std::optional<RecordingError> write_and_close(int fd, std::string_view bytes);
#endif

// Writes `bytes` as a new result file in "logs" (made when missing) and returns its full path.
// The bytes go to a temporary file first, which takes the name of `unix_seconds` only once it
// is complete and on disk; an existing result is never replaced: its second taken, the next
// free one is used. On an error nothing is left behind.
etw::Result<std::filesystem::path, RecordingError> write_result_file(std::string_view bytes,
                                                                     int64_t unix_seconds);

}  // namespace velmora
