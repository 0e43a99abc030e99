/*
 * Labels each option kind by forwarding to that kind's own naming function, returned as an owned
 * string.
 */
#include "controls/options.hpp"

namespace velmora {

std::string option_label(const TargetProgram& program) {
  return list_label(program);
}

std::string option_label(Encode encode) {
  return std::string(name(encode));
}

std::string option_label(etw::Provider provider) {
  return std::string(etw::name(provider));
}

}  // namespace velmora
