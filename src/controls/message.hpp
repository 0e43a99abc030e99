#pragma once
// The control panel's message: what widgets, the window event path and the frame-time query
// deliver to Controls::update. Sixteen variants; the index of each is its tag.

#include <string>
#include <variant>

#include "etw/provider.hpp"
#include "platform/ui/event.hpp"
#include "platform/ui/types.hpp"
#include "settings/settings.hpp"

namespace velmora {

namespace msg {
struct BackgroundColorChanged {
  ui::Color color;
};
struct EventOccurred {
  ui::Event event;
};
struct Toggle {};
struct Back {};
struct Next {};
struct Save {};
struct InputChanged1 {
  std::string text;
};
struct InputChanged2 {
  std::string text;
};
struct InputSubmitted1 {};
struct InputSubmitted2 {};
struct ProviderSelected {
  etw::Provider provider;
};
struct ProgramSelected {
  TargetProgram program;
};
struct BackendSelected {
  Backend backend;
};
struct EncodeSelected {
  Encode encode;
};
// A mean frame interval in 100-ns units.
struct FrameTime {
  double interval;
};
struct Close {};
}  // namespace msg

using Message =
    std::variant<msg::BackgroundColorChanged, msg::EventOccurred, msg::Toggle, msg::Back, msg::Next,
                 msg::Save, msg::InputChanged1, msg::InputChanged2, msg::InputSubmitted1,
                 msg::InputSubmitted2, msg::ProviderSelected, msg::ProgramSelected,
                 msg::BackendSelected, msg::EncodeSelected, msg::FrameTime, msg::Close>;

// The variant name, then the payload's debug form in parentheses: "Toggle",
// "FrameTime(166667.0)", "ProviderSelected(DXGI)", "InputChanged1(\"60\")".
std::string debug_string(const Message& message);

}  // namespace velmora
