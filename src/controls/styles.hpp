#pragma once
// The control panel's own looks: translucent rounded buttons with white text, dark grey pick
// lists and text inputs with a cyan border on focus. Pure functions of their value.

#include <cstdint>

#include "platform/ui/style.hpp"

namespace velmora {

struct ButtonStyle final : ui::ButtonStyleSheet {
  // The kinds; any other value draws like Recording.
  enum Kind : uint8_t { Waiting = 0, Navigation = 1, Recording = 2 };

  explicit ButtonStyle(uint8_t kind_) : kind(kind_) {}

  // The kind's colour: translucent blue, grey or red.
  ui::Color base() const;
  ui::ButtonAppearance active() const override;
  ui::ButtonAppearance hovered() const override;
  ui::ButtonAppearance pressed() const override;
  ui::ButtonAppearance disabled() const override;

  uint8_t kind;
};

struct PickListStyle final : ui::PickListStyleSheet {
  ui::PickListMenuAppearance menu() const override;
  ui::PickListAppearance active() const override;
  ui::PickListAppearance hovered() const override;
};

struct TextInputStyle final : ui::TextInputStyleSheet {
  ui::TextInputAppearance active() const override;
  ui::TextInputAppearance focused() const override;
  ui::Color placeholder_color() const override;
  ui::Color value_color() const override;
  ui::Color selection_color() const override;
  ui::TextInputAppearance hovered() const override;
};

}  // namespace velmora
