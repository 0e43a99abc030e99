#pragma once
// The labels of the Config page's option lists. Equality of the option types is their own
// operator== (a program's id and name, the enums' values).

#include <string>

#include "etw/provider.hpp"
#include "settings.hpp"

namespace velmora {

// "4242 game.exe": the id, a space, the name as stored.
std::string option_label(const TargetProgram& program);
// "UTF-8", "UTF-8N".
std::string option_label(Encode encode);
// The lower-case provider name: "d3d9", "dxgkrnl", "dxgi", "dwm_core", "default".
std::string option_label(etw::Provider provider);

}  // namespace velmora
