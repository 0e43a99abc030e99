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

// How a file came to have its name: placed there, or not, because a file of that name exists.
enum class Placed : uint8_t { Done, Taken };

// The file-system calls that place a finished result file; tests replace them to play a file
// system that lacks one.
struct ResultFileCalls {
  // Gives the file `from` the name `to`; Taken, and nothing moved, when a file of that name
  // exists: an existing file is never replaced.
  etw::Result<Placed, RecordingError> (*move_without_replacing)(const std::filesystem::path& from,
                                                                const std::filesystem::path& to);
  // Makes `path` as a new file holding `bytes` on disk; Taken when a file of that name exists.
  // On an error nothing is left behind.
  etw::Result<Placed, RecordingError> (*write_new)(const std::filesystem::path& path,
                                                   std::string_view bytes);
};
ResultFileCalls system_result_file_calls();

// Writes `bytes` as a new result file in "logs" (made when missing) and returns its full path.
// The bytes go to a temporary file first, which takes the name of `unix_seconds` only once it
// is complete and on disk; an existing result is never replaced: its second taken, the next
// free one is used. Where that rename fails, the name is made exclusively and the bytes written
// again; where that fails too, the complete temporary file is kept and its path returned. On an
// error before the temporary file is complete nothing is left behind.
etw::Result<std::filesystem::path, RecordingError> write_result_file(
    std::string_view bytes, int64_t unix_seconds,
    const ResultFileCalls& calls = system_result_file_calls());

}  // namespace velmora
