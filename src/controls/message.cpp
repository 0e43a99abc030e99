#include "controls/message.hpp"

#include <cstdio>

#include "controls/number_text.hpp"

namespace velmora {

namespace {

// A text as a quoted literal with its quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char code[12];
          std::snprintf(code, sizeof code, "\\u{%x}", static_cast<unsigned>(c));
          out += code;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string with(const char* name, const std::string& payload) {
  return std::string(name) + "(" + payload + ")";
}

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
  std::string operator()(const msg::InputChanged1& m) const {
    return with("InputChanged1", quoted(m.text));
  }
  std::string operator()(const msg::InputChanged2& m) const {
    return with("InputChanged2", quoted(m.text));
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
    return with("FrameTime", debug_number(m.interval));
  }
  std::string operator()(const msg::Close&) const { return "Close"; }
};

}  // namespace

std::string debug_string(const Message& message) {
  return std::visit(DebugForm{}, message);
}

}  // namespace velmora
