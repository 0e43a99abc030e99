// Widget states: kept by the program (in its own records) so that a press, a scroll offset, a
// focus or an open menu survives the rebuilds of the widget tree. Each state carries an identity
// of its own that ties it to the same widget from one tree to the next; a moved state keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmora::ui {

namespace detail {
std::uint32_t next_widget_id();
}

class WidgetState {
 public:
  WidgetState() : id_(detail::next_widget_id()) {}
  WidgetState(const WidgetState&) : id_(detail::next_widget_id()) {}  // a copy is a new widget
  WidgetState& operator=(const WidgetState&) { return *this; }
  WidgetState(WidgetState&&) noexcept = default;
  WidgetState& operator=(WidgetState&&) noexcept = default;
  std::uint32_t id() const { return id_; }

 private:
  std::uint32_t id_;
};

class ButtonState : public WidgetState {
 public:
  // The button is held down (pressed and not yet released).
  bool is_pressed() const { return pressed_; }
  bool is_hovered() const { return hovered_; }
  void set(bool pressed, bool hovered) {
    pressed_ = pressed;
    hovered_ = hovered;
  }

 private:
  bool pressed_ = false;
  bool hovered_ = false;
};

class ScrollState : public WidgetState {
 public:
  // Vertical offset of the content in logical units, 0 at the top.
  float offset() const { return offset_; }
  void set_offset(float offset) { offset_ = offset; }
  // Asks the next frame to scroll to `offset` (clamped to the content by the toolkit).
  void scroll_to(float offset) {
    requested_ = offset;
    has_request_ = true;
  }
  bool take_request(float& offset) {
    if (!has_request_) return false;
    offset = requested_;
    has_request_ = false;
    return true;
  }

 private:
  float offset_ = 0.0F;
  float requested_ = 0.0F;
  bool has_request_ = false;
};

class TextInputState : public WidgetState {
 public:
  bool is_focused() const { return focused_; }
  bool is_hovered() const { return hovered_; }
  void set(bool focused, bool hovered) {
    focused_ = focused;
    hovered_ = hovered;
  }

 private:
  bool focused_ = false;
  bool hovered_ = false;
};

class PickListState : public WidgetState {
 public:
  bool is_open() const { return open_; }
  bool is_hovered() const { return hovered_; }
  void set(bool open, bool hovered) {
    open_ = open;
    hovered_ = hovered;
  }
  // The option row the open menu highlights: the selected option's when the menu opens, then
  // the last one under the mouse.
  std::optional<std::size_t> hovered_option() const { return hovered_option_; }
  void set_hovered_option(std::optional<std::size_t> option) { hovered_option_ = option; }

 private:
  bool open_ = false;
  bool hovered_ = false;
  std::optional<std::size_t> hovered_option_;
};

}  // namespace velmora::ui
