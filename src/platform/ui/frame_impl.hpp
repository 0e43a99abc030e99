// The frame the widgets run in, on the immediate-mode library (see ui_frame.hpp).
#pragma once

#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/frame.hpp"

namespace velmora::ui::detail {

// Implements the widgets' Frame calls on the immediate-mode library; every call takes the widget's
// bounds in logical units, and the stateful widgets also pass the state object they keep between
// frames.
class ImGuiFrame final : public Frame {
 public:
  explicit ImGuiFrame(const Context& context);

  // Text::run falls back to this size when a text sets none of its own, just as layout falls back
  // to the context's default.
  float default_text_size() const override;
  // Text::run passes the node's resolved width as wrap_width, and an empty color when the text
  // sets none.
  void text(Rectangle bounds, std::string_view text, float size, std::optional<Color> color,
            float wrap_width) override;
  bool begin_button(ButtonState& state, Rectangle bounds, const ButtonStyleSheet& sheet,
                    bool enabled) override;
  void end_button() override;
  void begin_scrollable(ScrollState& state, Rectangle bounds, Size content) override;
  void end_scrollable(ScrollState& state) override;
  TextInputOutcome text_input(TextInputState& state, Rectangle bounds, std::string_view placeholder,
                              const std::string& value, float size, const Padding& padding,
                              const TextInputStyleSheet& sheet) override;
  std::optional<std::size_t> pick_list(PickListState& state, Rectangle bounds,
                                       std::span<const std::string> labels,
                                       const std::optional<std::string>& selected,
                                       std::optional<std::size_t> selected_option,
                                       std::string_view placeholder, float size,
                                       const Padding& padding,
                                       const PickListStyleSheet& sheet) override;

 private:
  // A reference member, so the context's implementation must outlive this frame; the frame neither
  // copies nor owns it.
  const Context::Impl& context_;
  std::vector<Color> text_colors_;
};

}  // namespace velmora::ui::detail
