/*
 * Renders a Message for debugging by visiting it with DebugForm: variants without a payload give
 * just their name, and the rest wrap their payload's debug form in parentheses after the name.
 */
#include "controls/message.hpp"

#include "controls/number_text.hpp"
#include "controls/quoted_text.hpp"

namespace velmora {

namespace {

// with("FrameTime", "166667.0") gives "FrameTime(166667.0)".
std::string with(const char* name, const std::string& payload) {
  return std::string(name) + "(" + payload + ")";
}

// One overload per variant, so std::visit fails to compile if a variant is added to Message
// without its overload here.
struct DebugForm {
  std::string operator()(const msg::BackgroundColorChanged& m) const {
    return with("BackgroundColorChanged", ui::debug_string(m.color));
  }
  std::string operator()(const msg::EventOccurred& m) const {
    return with("EventOccurred", ui::debug_string(m.event));
  }
  std::string operator()(const msg::Toggle&) const { return "Toggle"; }
  std::string operator()(const msg::Back&) const { return "Back"; }
  std::string operator()(const msg::Next&) const { return "Next"; }
  std::string operator()(const msg::Save&) const { return "Save"; }
  // Text payloads go through quoted_text, while numbers use debug_number.
  std::string operator()(const msg::InputChanged1& m) const {
    return with("InputChanged1", quoted_text(m.text));
  }
  std::string operator()(const msg::InputChanged2& m) const {
    return with("InputChanged2", quoted_text(m.text));
  }
  std::string operator()(const msg::InputSubmitted1&) const { return "InputSubmitted1"; }
  std::string operator()(const msg::InputSubmitted2&) const { return "InputSubmitted2"; }
  std::string operator()(const msg::ProviderSelected& m) const {
    return with("ProviderSelected", std::string(etw::debug_name(m.provider)));
  }
  std::string operator()(const msg::ProgramSelected& m) const {
    return with("ProgramSelected", debug_text(m.program));
  }
  std::string operator()(const msg::BackendSelected& m) const {
    return with("BackendSelected", std::string(debug_name(m.backend)));
  }
  std::string operator()(const msg::EncodeSelected& m) const {
    return with("EncodeSelected", std::string(debug_name(m.encode)));
  }
  std::string operator()(const msg::FrameTime& m) const {
    // debug_number keeps a decimal point on whole values: 166667 prints as "166667.0".
    return with("FrameTime", debug_number(m.interval));
  }
  std::string operator()(const msg::Close&) const { return "Close"; }
};

}  // namespace

// The visitor holds no state, so a fresh one per call is enough.
std::string debug_string(const Message& message) {
  return std::visit(DebugForm{}, message);
}

}  // namespace velmora
