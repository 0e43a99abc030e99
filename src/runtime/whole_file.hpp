#pragma once
// Reading and replacing the program's own small files as a whole ("config.toml", "syslog.txt").
// Only a regular file is read or replaced: a FIFO, a device, a socket or a folder in its place
// is refused before anything could wait on it or read from it forever. One implementation per
// system: whole_file_posix.cpp, whole_file_win.cpp.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "etw/result.hpp"

namespace velmora::os {

#ifdef _WIN32
using NativeFile = void*;  // a HANDLE
#else
using NativeFile = int;  // a file descriptor
#endif

// Flushes the open file's bytes to disk: whether that worked, with the system's error set where
// not.
bool flush_to_disk(NativeFile file);
// A step that does nothing: the system's own between a look at a file and its open.
inline void no_pause(const std::string& /*path*/) {}

// The steps of a replacement whose failures and order tests play.
struct FileWriteCalls {
  // Writes some of `bytes` to the open file: how many it took, or -1 with the system's error
  // (errno; GetLastError on Windows) set.
  long (*write_some)(NativeFile file, std::string_view bytes);
  // Flushes the written file before it takes the target's name.
  bool (*flush)(NativeFile file) = flush_to_disk;
  // Runs between the look at the target's kind and its open where it is written in place.
  void (*before_open)(const std::string& path) = no_pause;
};
FileWriteCalls system_file_write_calls();

// The step of a read whose timing tests play.
struct FileReadCalls {
  // Runs just before the file is opened, after the look at its kind where the system looks
  // first.
  void (*before_open)(const std::string& path) = no_pause;
};

// The whole file at `path` (UTF-8), after its links; or the system's text for why it cannot be
// read, which for a file that is not a regular one names what it is. A file larger than
// `max_bytes` is refused by its size, and of one that grows past it meanwhile no more than
// `max_bytes` + 1 bytes are read.
etw::Result<std::string, std::string> read_regular_file(const std::string& path, size_t max_bytes,
                                                        const FileReadCalls& calls = {});

// Replaces the file at `path` (UTF-8) with the text `contents` gives, or says why not. The text
// is asked for once the new file exists, and goes to a temporary file beside the target first,
// which takes the target's name in one step only once every byte is written and flushed
// (rename(2); MoveFileExW on Windows), so a failure leaves the old file whole and no temporary
// file behind. A file that is not a regular one and a read-only file are not replaced. On POSIX
// systems a symbolic link is followed and its target replaced, and only where the folder refuses
// the temporary file is a writable file written in place.
etw::Result<void, std::string> replace_file(
    const std::string& path, const std::function<std::string()>& contents,
    const FileWriteCalls& calls = system_file_write_calls());

}  // namespace velmora::os
