/*
 * Builds the toolkit's default appearances and the fallbacks that style sheets inherit. The base
 * class derives some states from others through virtual calls: hovered returns active and pressed
 * returns hovered, so a sheet that overrides only active gets those looks for all three.
 */
#include "platform/ui/style.hpp"

namespace velmora::ui {

ButtonAppearance ButtonStyleSheet::hovered() const {
  return active();
}
ButtonAppearance ButtonStyleSheet::pressed() const {
  // This calls hovered virtually, so a sheet that overrides only hovered also gets that look when
  // pressed.
  return hovered();
}
ButtonAppearance ButtonStyleSheet::disabled() const {
  ButtonAppearance appearance = active();
  appearance.shadow_offset = {0.0F, 0.0F};
  // The background is optional: a button with no background stays without one.
  if (appearance.background) appearance.background->a *= 0.5F;
  appearance.text_color.a *= 0.5F;
  return appearance;
}

TextInputAppearance TextInputStyleSheet::hovered() const {
  return active();
}

ButtonAppearance DefaultButtonStyle::active() const {
  return {.shadow_offset = {0.0F, 1.0F},
          .background = Color{0.87F, 0.87F, 0.87F, 1.0F},
          .border_radius = 2.0F,
          .border_width = 1.0F,
          .border_color = Color{0.7F, 0.7F, 0.7F, 1.0F},
          .text_color = Color::black()};
}

PickListMenuAppearance DefaultPickListStyle::menu() const {
  return {};
}
PickListAppearance DefaultPickListStyle::active() const {
  return {};
}
PickListAppearance DefaultPickListStyle::hovered() const {
  // Every field except the border colour keeps its struct default.
  PickListAppearance appearance;
  appearance.border_color = Color::black();
  return appearance;
}

TextInputAppearance DefaultTextInputStyle::active() const {
  return {};
}
TextInputAppearance DefaultTextInputStyle::focused() const {
  TextInputAppearance appearance;
  appearance.border_color = Color{0.5F, 0.5F, 0.5F, 1.0F};
  return appearance;
}
Color DefaultTextInputStyle::placeholder_color() const {
  return {0.7F, 0.7F, 0.7F, 1.0F};
}
Color DefaultTextInputStyle::value_color() const {
  return {0.3F, 0.3F, 0.3F, 1.0F};
}
Color DefaultTextInputStyle::selection_color() const {
  return {0.8F, 0.8F, 1.0F, 1.0F};
}

}  // namespace velmora::ui
