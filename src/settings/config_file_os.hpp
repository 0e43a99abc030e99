#pragma once
// The system's part of reading and saving "config.toml" in the working directory: the whole-file
// calls of runtime/whole_file.hpp, with the settings' error type.

#include <string>
#include <string_view>

#include "runtime/whole_file.hpp"
#include "settings/io_toml.hpp"

namespace velmora::os {

// The whole file's bytes, or the system's text for why they cannot be read; a file larger than
// kConfigFileLimit is refused by its size.
ConfigResult<std::string> read_config_file(const FileReadCalls& calls = {});

// The write whose failures tests play.
using ConfigFileCalls = FileWriteCalls;
inline ConfigFileCalls system_config_file_calls() {
  return system_file_write_calls();
}

// Replaces the file's content with `text` as write_config describes it.
etw::Result<void, ConfigError> replace_config_file(
    std::string_view text, const ConfigFileCalls& calls = system_config_file_calls());

}  // namespace velmora::os
