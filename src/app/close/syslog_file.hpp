#pragma once
// Saving the whole system log to "syslog.txt" in the working directory.

#include <string>

#include "etw/syslog.hpp"

namespace velmora {

inline constexpr const char* kSysLogFile = "syslog.txt";

// Creates or truncates the file, copies the log under its lock and writes the copy. A write
// that fails or accepts nothing ends the writing; the file keeps what was written. A file that
// cannot be created gets one line on the error stream.
void write_syslog(const etw::SysLog& log, const std::string& path = kSysLogFile);

}  // namespace velmora
