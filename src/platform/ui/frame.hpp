// What the widgets call while they lay out and while they run in one toolkit frame. The widget
// templates (ui_element.hpp) carry only the message plumbing; measuring, drawing and input are
// done here, behind this small interface, so the toolkit library stays out of the headers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/layout.hpp"
#include "platform/ui/state.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/types.hpp"

namespace velmora::ui {

class Context;

namespace detail {

// Text metrics of the embedded font.
Size measure_text(const Context& context, std::string_view text, float size, float wrap_width);
float default_text_size(const Context& context);
// The space a pick list's arrow takes beside the label, for a text size.
float pick_list_icon_space(float text_size, float icon_size);
// Width of a scrollable's bar.
float scroll_bar_width(const Context& context);

struct TextInputOutcome {
  std::optional<std::string> changed;  // the whole new value, after an edit
  bool submitted = false;              // Enter pressed in the focused input
};

// One frame of the toolkit: the window's input of this frame is already applied. Positions are
// logical and absolute within the current layer (the window, or a scrollable's content).
class Frame {
 public:
  virtual ~Frame() = default;

  virtual float default_text_size() const = 0;

  virtual void text(Rectangle bounds, std::string_view text, float size, std::optional<Color> color,
                    float wrap_width) = 0;
  // Draws the button in its appearance and reports whether it was pressed (clicked and released
  // over it) in this frame. While the content runs the appearance's text colour is the default.
  virtual bool begin_button(ButtonState& state, Rectangle bounds, const ButtonStyleSheet& sheet,
                            bool enabled) = 0;
  virtual void end_button() = 0;
  // Content positions between begin and end are relative to the scrolled content's origin.
  virtual void begin_scrollable(ScrollState& state, Rectangle bounds, Size content) = 0;
  virtual void end_scrollable(ScrollState& state) = 0;
  virtual TextInputOutcome text_input(TextInputState& state, Rectangle bounds,
                                      std::string_view placeholder, const std::string& value,
                                      float size, const Padding& padding,
                                      const TextInputStyleSheet& sheet) = 0;
  // The index of the option picked in this frame, if any. `selected_option` is the index of the
  // option equal to the selected value, if one is.
  virtual std::optional<std::size_t> pick_list(PickListState& state, Rectangle bounds,
                                               std::span<const std::string> labels,
                                               const std::optional<std::string>& selected,
                                               std::optional<std::size_t> selected_option,
                                               std::string_view placeholder, float size,
                                               const Padding& padding,
                                               const PickListStyleSheet& sheet) = 0;
};

}  // namespace detail
}  // namespace velmora::ui
