#pragma once
// Result files of recordings: "logs/log<seconds>.csv" under the working directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "etw/result.hpp"
#include "runtime/whole_file.hpp"

namespace velmora {

// Why a recording's values were not saved whole: the file system's text, the folder or file
// it concerns, and whether that file holds part of the values.
struct RecordingError {
  std::string text;
  std::filesystem::path path{};  // empty where the failure concerns no one path
  bool incomplete = false;       // `path` is kept, with the values as far as they were written
};

inline constexpr const char* kResultFolder = "logs";

// "log1700000000.csv".
std::string result_file_name(int64_t unix_seconds);

#ifndef _WIN32
// Writes some of `bytes` to the open file `fd`: how many it took, or -1 with errno set.
using WriteSome = decltype(os::FileWriteCalls::write_some);

// Writes every byte to the open file `fd`, flushes it to disk and closes it. A failure of any
// of the three is returned, incomplete once the file took a byte; a write that accepts no
// byte is one.
std::optional<RecordingError> write_and_close(
    int fd, std::string_view bytes,
    WriteSome write_some = os::system_file_write_calls().write_some);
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
#ifndef _WIN32
  // The writes of the temporary file.
  WriteSome write_some;
#endif
};
ResultFileCalls system_result_file_calls();

// Writes `bytes` as a new result file in "logs" (made when missing) and returns its full path.
// The bytes go to a temporary file first, which takes the name of `unix_seconds` only once it
// is complete and on disk; an existing result is never replaced: its second taken, the next
// free one is used. Where that rename fails, the name is made exclusively and the bytes written
// again; where that fails too, the complete temporary file is kept and its path returned.
// A write that fails part way keeps what was written, under the result's name where it can,
// and the error is incomplete with that file's path; on any other error nothing is left
// behind, and the error's path is the folder or the result file that could not be made.
etw::Result<std::filesystem::path, RecordingError> write_result_file(
    std::string_view bytes, int64_t unix_seconds,
    const ResultFileCalls& calls = system_result_file_calls());

}  // namespace velmora
