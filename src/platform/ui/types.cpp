/*
 * Produces debug text for colours and cursor kinds, and hands out widget identities from one
 * process-wide counter.
 */
#include <atomic>

#include <fmt/format.h>

#include "platform/ui/debug.hpp"
#include "platform/ui/state.hpp"
#include "platform/ui/types.hpp"

namespace velmora::ui {

namespace {
// Rust-like float debug text: shortest round trip, at least one decimal.
std::string float_text(float value) {
  std::string text = fmt::format("{}", value);
  // For example, 1.0F formats as "1" and becomes "1.0", while 0.5F stays "0.5". "1e+20", "inf" and
  // "nan" contain 'e' or 'n', so they get no suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}
}  // namespace

std::string debug_string(const Color& color) {
  return fmt::format("Color {{ r: {}, g: {}, b: {}, a: {} }}", float_text(color.r),
                     float_text(color.g), float_text(color.b), float_text(color.a));
}

const char* debug_name(MouseInteraction interaction) {
  switch (interaction) {
    case MouseInteraction::Idle:
      return "Idle";
    case MouseInteraction::Pointer:
      return "Pointer";
    case MouseInteraction::Grab:
      return "Grab";
    case MouseInteraction::Text:
      return "Text";
    case MouseInteraction::Crosshair:
      return "Crosshair";
    case MouseInteraction::Working:
      return "Working";
    case MouseInteraction::Grabbing:
      return "Grabbing";
    case MouseInteraction::ResizingHorizontally:
      return "ResizingHorizontally";
    case MouseInteraction::ResizingVertically:
      return "ResizingVertically";
    case MouseInteraction::NotAllowed:
      return "NotAllowed";
  }
  // A value outside the listed enumerators, such as one made by a cast, ends up here.
  return "Idle";
}

std::uint32_t detail::next_widget_id() {
  // Identities start at 1. Relaxed ordering is enough because each call only needs a distinct
  // value, not ordering with other memory.
  static std::atomic<std::uint32_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::vector<std::string> Debug::overlay() const {
  return {};
}

}  // namespace velmora::ui
