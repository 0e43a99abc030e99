#pragma once
// Reading and writing the settings file "config.toml" in the working directory.

#include <cstddef>
#include <string>
#include <string_view>

#include "etw/result.hpp"
#include "etw/syslog.hpp"
#include "settings/settings.hpp"

namespace velmora {

inline constexpr const char* kConfigFile = "config.toml";

// Far beyond any settings file, and far within what the parser takes: a larger file is not read,
// and a text nested deeper (key parts, arrays and inline tables within one another) is not
// given to the parser, which takes a level of the stack for each.
inline constexpr size_t kConfigFileLimit = 1 << 20;
inline constexpr size_t kConfigDepthLimit = 256;

// Why reading or writing the settings file failed: the file system's or the parser's text.
struct ConfigError {
  std::string text;
};
inline const std::string& display(const ConfigError& e) {
  return e.text;
}

template <class T>
using ConfigResult = etw::Result<T, ConfigError>;

// Reads "config.toml". Fails when the file is missing, unreadable, not a regular file (a FIFO or
// a device is never opened in a way that waits or reads forever), larger than kConfigFileLimit,
// nested deeper than kConfigDepthLimit, not UTF-8 or not TOML; values of the wrong type or out of
// range only fall back to their defaults.
ConfigResult<Settings> read_config();
// The parsing half of read_config, on text already read.
ConfigResult<Settings> parse_config(std::string_view text);

// read_config, or the defaults after one system-log line with the error's text. Never fails.
Settings load_settings(const etw::SysLog& log);

// The TOML text write_config saves: top-level keys, then [fps_threshold], then [graphics].
std::string config_text(const Settings& settings);
// Replaces "config.toml" with config_text(settings). The new text goes to a temporary file
// beside the target first, which then takes the target's name in one step (rename(2);
// MoveFileExW on Windows), so a failed save leaves the old file whole. A read-only file and one
// that is not a regular file are not replaced. On POSIX systems a symbolic link is followed and its
// target replaced, and only where the folder refuses the temporary file is a writable file written
// in place.
etw::Result<void, ConfigError> write_config(const Settings& settings);

}  // namespace velmora
