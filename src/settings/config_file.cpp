/*
 * Ties the settings' config file to the generic whole-file read and replace helpers, turning their
 * error text into ConfigError.
 */
#include "settings/config_file_os.hpp"

namespace velmora::os {

ConfigResult<std::string> read_config_file(const FileReadCalls& calls) {
  auto text = read_regular_file(kConfigFile, kConfigFileLimit, calls);
  if (!text) return etw::err(ConfigError{text.error()});
  return std::move(text.value());
}

etw::Result<void, ConfigError> replace_config_file(std::string_view text,
                                                   const ConfigFileCalls& calls) {
  auto replaced = replace_file(
      kConfigFile, [text] { return std::string(text); }, calls);
  if (!replaced) return etw::err(ConfigError{replaced.error()});
  return {};
}

}  // namespace velmora::os
