#pragma once
// Saving the whole system log to "syslog.txt" in the working directory.

#include <string>

#include "etw/syslog.hpp"
#include "runtime/whole_file.hpp"

namespace velmora {

inline constexpr const char* kSysLogFile = "syslog.txt";

// Replaces the file with a copy of the log taken under its lock once the new file exists. The
// copy reaches the file's name only once it is whole and on disk, so a full disk, a missing right
// or a FIFO, device or folder in the file's place leaves the earlier file as it was, and nothing
// here waits on such a file. A file that cannot be saved gets one line on the error stream.
void write_syslog(const etw::SysLog& log, const std::string& path = kSysLogFile,
                  const os::FileWriteCalls& calls = os::system_file_write_calls());

}  // namespace velmora
