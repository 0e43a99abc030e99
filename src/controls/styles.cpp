/*
 * Gives the control panel's buttons, pick lists and text inputs their colours and shapes. Each
 * state is built by copying another state and changing a few fields. For buttons, hovered starts
 * from active, pressed from hovered, and disabled from active, so a change to active() reaches
 * every button state. For text inputs, hovered starts from focused. Only ButtonStyle holds state,
 * its kind, and only base() reads it.
 */
#include "controls/styles.hpp"

namespace velmora {

namespace {
constexpr ui::Color kHover = ui::Color::from_rgb8(103, 123, 196);
constexpr ui::Color kDarkGrey = ui::Color::from_rgb8(47, 49, 54);
constexpr ui::Color kInputGrey = ui::Color::from_rgb8(64, 68, 75);
constexpr ui::Color kCyan = ui::Color::from_rgb8(111, 255, 233);
}  // namespace

// Every kind is translucent at alpha 0.5. Any kind value other than Waiting or Navigation,
// including out-of-range ones, gets the red of Recording.
ui::Color ButtonStyle::base() const {
  switch (kind) {
    case Waiting:
      return {0.11F, 0.42F, 0.87F, 0.5F};
    case Navigation:
      return {0.5F, 0.5F, 0.5F, 0.5F};
    default:
      return {0.8F, 0.2F, 0.2F, 0.5F};
  }
}

ui::ButtonAppearance ButtonStyle::active() const {
  return {.shadow_offset = {1.0F, 1.0F},
          .background = base(),
          .border_radius = 12.0F,
          .border_width = 0.0F,
          .border_color = ui::Color::transparent(),
          .text_color = ui::Color::white()};
}

// The hover background is the same opaque kHover for every kind, so on hover the kind's colour no
// longer shows.
ui::ButtonAppearance ButtonStyle::hovered() const {
  ui::ButtonAppearance appearance = active();
  appearance.background = kHover;
  return appearance;
}

// The pressed look is the hover look plus a 1-pixel white border.
ui::ButtonAppearance ButtonStyle::pressed() const {
  ui::ButtonAppearance appearance = hovered();
  appearance.border_width = 1.0F;
  appearance.border_color = ui::Color::white();
  return appearance;
}

// Disabled drops the shadow and halves the alpha of the background and the text. For example, the
// base alpha of 0.5 becomes 0.25.
ui::ButtonAppearance ButtonStyle::disabled() const {
  ui::ButtonAppearance appearance = active();
  appearance.shadow_offset = {0.0F, 0.0F};
  appearance.background->a *= 0.5F;
  appearance.text_color.a *= 0.5F;
  return appearance;
}

// The open menu is dark grey, and the selected row is shown by a half-transparent black
// background.
ui::PickListMenuAppearance PickListStyle::menu() const {
  return {.text_color = ui::Color::white(),
          .background = kDarkGrey,
          .border_width = 1.0F,
          .border_color = {0.0F, 0.0F, 0.0F, 0.7F},
          .selected_text_color = ui::Color::white(),
          .selected_background = {0.0F, 0.0F, 0.0F, 0.5F}};
}

ui::PickListAppearance PickListStyle::active() const {
  return {.text_color = ui::Color::white(),
          .placeholder_color = ui::Color::white(),
          .background = kDarkGrey,
          .border_radius = 0.0F,
          .border_width = 1.0F,
          .border_color = {0.0F, 0.0F, 0.0F, 0.6F},
          .icon_size = 0.5F};
}

// Hovering only darkens the border, from alpha 0.6 to 0.9.
ui::PickListAppearance PickListStyle::hovered() const {
  ui::PickListAppearance appearance = active();
  appearance.border_color = {0.0F, 0.0F, 0.0F, 0.9F};
  return appearance;
}

ui::TextInputAppearance TextInputStyle::active() const {
  return {.background = kInputGrey,
          .border_radius = 2.0F,
          .border_width = 0.0F,
          .border_color = ui::Color::transparent()};
}

// The same as active() except for a 1-pixel cyan border.
ui::TextInputAppearance TextInputStyle::focused() const {
  return {
      .background = kInputGrey, .border_radius = 2.0F, .border_width = 1.0F, .border_color = kCyan};
}

ui::Color TextInputStyle::placeholder_color() const {
  return {0.4F, 0.4F, 0.4F, 1.0F};
}

ui::Color TextInputStyle::value_color() const {
  return ui::Color::white();
}

ui::Color TextInputStyle::selection_color() const {
  return ui::Color::from_rgb8(114, 137, 218);
}

// Starts from focused(), so hovering shows the cyan border faintly at alpha 0.3, where active()
// shows none.
ui::TextInputAppearance TextInputStyle::hovered() const {
  ui::TextInputAppearance appearance = focused();
  appearance.border_color.a = 0.3F;
  return appearance;
}

}  // namespace velmora
