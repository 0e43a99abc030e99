#pragma once
// The system's part of saving "syslog.txt" (one implementation per system:
// syslog_file_posix.cpp, syslog_file_win.cpp).

#include <functional>
#include <optional>
#include <string>

namespace velmora::os {

// Creates or truncates the file at `path` (UTF-8), then takes its text from `contents` and
// writes it until a write fails or accepts nothing, and closes it once its bytes are on disk. Only
// a file that cannot be created is an error, with the system's text.
std::optional<std::string> write_file_once(const std::string& path,
                                           const std::function<std::string()>& contents);

}  // namespace velmora::os
