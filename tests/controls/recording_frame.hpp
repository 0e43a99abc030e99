#pragma once
// Lays out a page's widget tree with the real font metrics and runs it in a frame that records
// what the widgets draw instead of drawing it: texts with their size, colour and place, buttons
// with their style sheet, pick lists with their labels.

#include <optional>
#include <string>
#include <vector>

#include "controls/message.hpp"
#include "controls/styles.hpp"
#include "platform/ui/context.hpp"
#include "platform/ui/element.hpp"
#include "platform/ui/frame.hpp"

namespace velmora::testing {

struct DrawnText {
  std::string text;
  ui::Rectangle bounds;  // absolute within its layer (the window, or a scrolled content)
  float size;
  std::optional<ui::Color> color;
};

struct DrawnButton {
  ui::Rectangle bounds;
  std::optional<uint8_t> kind;  // of its ButtonStyle, if it has one
};

struct DrawnPickList {
  ui::Rectangle bounds;
  std::vector<std::string> labels;
  std::optional<std::string> selected;
  float size;
};

struct DrawnInput {
  ui::Rectangle bounds;
  std::string placeholder;
  std::string value;
  float size;
};

class RecordingFrame final : public ui::detail::Frame {
 public:
  float default_text_size() const override { return 20.0F; }
  void text(ui::Rectangle bounds, std::string_view text, float size, std::optional<ui::Color> color,
            float) override {
    texts.push_back({std::string(text), bounds, size, color});
  }
  bool begin_button(ui::ButtonState&, ui::Rectangle bounds, const ui::ButtonStyleSheet& sheet,
                    bool) override {
    const auto* style = dynamic_cast<const ButtonStyle*>(&sheet);
    buttons.push_back({bounds, style ? std::optional<uint8_t>(style->kind) : std::nullopt});
    return false;
  }
  void end_button() override {}
  void begin_scrollable(ui::ScrollState&, ui::Rectangle, ui::Size) override {}
  void end_scrollable(ui::ScrollState&) override {}
  ui::detail::TextInputOutcome text_input(ui::TextInputState&, ui::Rectangle bounds,
                                          std::string_view placeholder, const std::string& value,
                                          float size, const ui::Padding&,
                                          const ui::TextInputStyleSheet&) override {
    inputs.push_back({bounds, std::string(placeholder), value, size});
    return {};
  }
  std::optional<std::size_t> pick_list(ui::PickListState&, ui::Rectangle bounds,
                                       std::span<const std::string> labels,
                                       const std::optional<std::string>& selected,
                                       std::optional<std::size_t>, std::string_view, float size,
                                       const ui::Padding&, const ui::PickListStyleSheet&) override {
    pick_lists.push_back({bounds, {labels.begin(), labels.end()}, selected, size});
    return std::nullopt;
  }

  // The first text with this content.
  const DrawnText& text_of(const std::string& content) const {
    for (const auto& t : texts) {
      if (t.text == content) return t;
    }
    throw std::runtime_error("no text " + content);
  }

  std::vector<DrawnText> texts;
  std::vector<DrawnButton> buttons;
  std::vector<DrawnPickList> pick_lists;
  std::vector<DrawnInput> inputs;
};

// Lays the tree out in a window of `bounds` and runs it once.
inline void run_tree(ui::Element<Message>& tree, const ui::Context& context, ui::Size bounds,
                     RecordingFrame& frame) {
  const ui::Node node = tree.widget().layout(ui::Limits({0.0F, 0.0F}, bounds), context);
  std::vector<Message> out;
  tree.widget().run(node, node.position, frame, out);
}

// The toolkit context with the atlas the program bakes, made once for all tests.
inline const ui::Context& shared_context() {
  static const ui::Context context{};
  return context;
}

}  // namespace velmora::testing
