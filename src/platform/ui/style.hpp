// Style sheets: the program tells the toolkit how a widget looks in each of its states. A sheet
// is asked for a fresh appearance record whenever the widget is drawn; it keeps no state.
#pragma once

#include <optional>

#include "platform/ui/types.hpp"

namespace velmora::ui {

struct ButtonAppearance {
  Vector shadow_offset{0.0F, 0.0F};
  std::optional<Color> background;
  float border_radius = 0.0F;
  float border_width = 0.0F;
  Color border_color = Color::transparent();
  Color text_color = Color::black();
  friend bool operator==(const ButtonAppearance&, const ButtonAppearance&) = default;
};

class ButtonStyleSheet {
 public:
  virtual ~ButtonStyleSheet() = default;
  virtual ButtonAppearance active() const = 0;
  // Defaults: hovered is active; pressed is hovered; disabled is active without shadow and with
  // the background's and text's alpha halved.
  virtual ButtonAppearance hovered() const;
  virtual ButtonAppearance pressed() const;
  virtual ButtonAppearance disabled() const;
};

struct PickListAppearance {  // the closed field
  Color text_color = Color::black();
  Color placeholder_color = Color{0.4F, 0.4F, 0.4F, 1.0F};
  Color background = Color{0.87F, 0.87F, 0.87F, 1.0F};
  float border_radius = 0.0F;
  float border_width = 1.0F;
  Color border_color = Color{0.7F, 0.7F, 0.7F, 1.0F};
  // Size of the arrow as a fraction of the text size.
  float icon_size = 0.7F;
  friend bool operator==(const PickListAppearance&, const PickListAppearance&) = default;
};

struct PickListMenuAppearance {  // the open menu
  Color text_color = Color::black();
  Color background = Color::white();
  float border_width = 1.0F;
  Color border_color = Color{0.7F, 0.7F, 0.7F, 1.0F};
  Color selected_text_color = Color::white();
  Color selected_background = Color{0.4F, 0.4F, 1.0F, 1.0F};
  friend bool operator==(const PickListMenuAppearance&, const PickListMenuAppearance&) = default;
};

class PickListStyleSheet {
 public:
  virtual ~PickListStyleSheet() = default;
  virtual PickListMenuAppearance menu() const = 0;
  virtual PickListAppearance active() const = 0;
  virtual PickListAppearance hovered() const = 0;
};

struct TextInputAppearance {
  Color background = Color::white();
  float border_radius = 0.0F;
  float border_width = 1.0F;
  Color border_color = Color{0.7F, 0.7F, 0.7F, 1.0F};
  friend bool operator==(const TextInputAppearance&, const TextInputAppearance&) = default;
};

class TextInputStyleSheet {
 public:
  virtual ~TextInputStyleSheet() = default;
  virtual TextInputAppearance active() const = 0;
  virtual TextInputAppearance focused() const = 0;
  virtual Color placeholder_color() const = 0;
  virtual Color value_color() const = 0;
  virtual Color selection_color() const = 0;
  // Default: active.
  virtual TextInputAppearance hovered() const;
};

// The toolkit's own looks, used when a widget is given no sheet.
struct DefaultButtonStyle final : ButtonStyleSheet {
  ButtonAppearance active() const override;
};
struct DefaultPickListStyle final : PickListStyleSheet {
  PickListMenuAppearance menu() const override;
  PickListAppearance active() const override;
  PickListAppearance hovered() const override;
};
struct DefaultTextInputStyle final : TextInputStyleSheet {
  TextInputAppearance active() const override;
  TextInputAppearance focused() const override;
  Color placeholder_color() const override;
  Color value_color() const override;
  Color selection_color() const override;
};

}  // namespace velmora::ui
