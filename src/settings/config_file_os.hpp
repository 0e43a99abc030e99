#pragma once
// The system's part of reading and saving "config.toml" in the working directory (one
// implementation per system: config_file_posix.cpp, config_file_win.cpp).

#include <string>
#include <string_view>

#include "settings/io_toml.hpp"

namespace velmora::os {

// The whole file's bytes, or the system's text for why they cannot be read.
ConfigResult<std::string> read_config_file();

#ifdef _WIN32
// Replaces the file's content with `text` as write_config describes it.
etw::Result<void, ConfigError> replace_config_file(std::string_view text);
#else
// The write whose failures tests play.
struct ConfigFileCalls {
  // Writes some of `bytes` to the open file `fd`: how many it took, or -1 with errno set.
  long (*write_some)(int fd, std::string_view bytes);
};
ConfigFileCalls system_config_file_calls();

// Replaces the file's content with `text` as write_config describes it.
etw::Result<void, ConfigError> replace_config_file(
    std::string_view text, const ConfigFileCalls& calls = system_config_file_calls());
#endif

}  // namespace velmora::os
