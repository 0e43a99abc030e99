#pragma once
// The values the Config page's option lists offer: their one-line labels. The lists find the
// selected value among the options with the values' own equality (a program by id and name,
// a provider or an encoding by value) and hand a picked option on as a copy.

#include <string>

#include "etw/provider.hpp"
#include "settings/settings.hpp"

namespace velmora {

// "4242 game.exe": the id, a space, the name as stored.
std::string option_label(const TargetProgram& program);
// "UTF-8", "UTF-8N".
std::string option_label(Encode encode);
// The lower-case provider name: "d3d9", "dxgkrnl", "dxgi", "dwm_core", "default".
std::string option_label(etw::Provider provider);

}  // namespace velmora
