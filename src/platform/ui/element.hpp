// The widget tree a program's view builds, templated on the program's message type M. Widgets
// are built with small fluent builders and converted to Element<M>:
//
//   ui::Column<Message>()
//       .spacing(4)
//       .push(ui::Text("Provider: ").size(10).color(ui::Color::white()))
//       .push(ui::Button<Message>(state, ui::Text("Save").size(10))
//                 .padding(2)
//                 .style(MyButtonSheet{})
//                 .on_press(Message{Save{}}))
//
// Widget states (ui_state.hpp) are held by reference: they must outlive the tree (the program
// keeps them in its own records). Texts, options and messages are copied into the tree.
#pragma once

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/frame.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/state.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/types.hpp"

namespace velmora::ui {

// Builders' setters work on named builders and on temporaries alike.
#define VELMORA_UI_SETTER(Self, name, Arg, member) \
  Self& name(Arg value)& {                         \
    member = std::move(value);                     \
    return *this;                                  \
  }                                                \
  Self&& name(Arg value)&& {                       \
    member = std::move(value);                     \
    return std::move(*this);                       \
  }

// Interface of every node of the tree: layout computes a Node tree of sizes and parent-relative
// positions, and run walks that same tree, whose children are in the same order as the widget's
// own children.
template <class M>
class Widget {
 public:
  virtual ~Widget() = default;
  // The lengths a parent reads before laying this widget out, for example a Row taking width as
  // the main length and height as the cross length.
  virtual Length width() const = 0;
  virtual Length height() const = 0;
  // Const and given only limits and context, so it can run again after the atlas changes without
  // touching widget state.
  virtual Node layout(const Limits& limits, const Context& context) const = 0;
  // Runs the widget in one frame at `origin` (its node's absolute position); messages the user's
  // input produces in this frame are appended to `out`.
  virtual void run(const Node& node, Point origin, detail::Frame& frame, std::vector<M>& out) = 0;
};

// Text: a string drawn in the embedded font. Size defaults to the renderer's default text size,
// colour to the surrounding style's text colour. A text wider than its limits wraps.
class Text {
 public:
  // Explicit, so a std::string does not become a Text by itself; a Text converts to Element<M>
  // through Element's own constructor.
  explicit Text(std::string content) : content_(std::move(content)) {}
  VELMORA_UI_SETTER(Text, size, float, size_)
  VELMORA_UI_SETTER(Text, color, Color, color_)
  VELMORA_UI_SETTER(Text, width, Length, width_)
  VELMORA_UI_SETTER(Text, height, Length, height_)

  const std::string& content() const { return content_; }
  // Unset means the frame's default text size is used.
  std::optional<float> text_size() const { return size_; }
  // Unset means the surrounding style's text colour, or the context's default colour outside
  // styled widgets.
  std::optional<Color> text_color() const { return color_; }
  Length width() const { return width_; }
  Length height() const { return height_; }
  Node layout(const Limits& limits, const Context& context) const;
  // Texts produce no messages, so run takes no output list; TextWidget adapts both methods to
  // Widget<M>.
  void run(const Node& node, Point origin, detail::Frame& frame) const;

 private:
  std::string content_;
  std::optional<float> size_;
  std::optional<Color> color_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
};

// Empty space of the given lengths (shrink takes nothing).
class Space {
 public:
  // Not a Widget; Element wraps it in SpaceWidget.
  Space(Length width, Length height) : width_(width), height_(height) {}
  // The other side is shrink, so the space takes nothing along it.
  static Space with_width(Length width) { return {width, Length::shrink()}; }
  static Space with_height(Length height) { return {Length::shrink(), height}; }
  Length width() const { return width_; }
  Length height() const { return height_; }
  Node layout(const Limits& limits) const {
    // The intrinsic size handed to resolve is 0 by 0, which is what a shrink length settles on,
    // and the node has no children.
    return Node{limits.resolve(width_, height_, {0.0F, 0.0F}), {}, {}};
  }

 private:
  Length width_;
  Length height_;
};

namespace detail {
// Declared ahead so that Element's Text and Space constructors can name these adapters before
// their definitions.
template <class M>
class TextWidget;
template <class M>
class SpaceWidget;
}  // namespace detail

// Owns exactly one widget on the heap; the unique_ptr makes an Element movable but not copyable,
// so trees are built by moving children into their parents.
template <class M>
class Element {
 public:
  // Any Widget<M> subclass converts implicitly; it is moved into a heap object of its own type W,
  // so its overrides stay in effect through the Widget<M> pointer.
  template <class W>
  requires std::derived_from<W, Widget<M>> Element(
      W widget)  // NOLINT: widgets convert to elements implicitly
      : widget_(std::make_unique<W>(std::move(widget))) {}
  // Text and Space are not widgets, so these wrap them in TextWidget and SpaceWidget.
  Element(Text text);    // NOLINT
  Element(Space space);  // NOLINT

  Widget<M>& widget() { return *widget_; }
  const Widget<M>& widget() const { return *widget_; }

 private:
  std::unique_ptr<Widget<M>> widget_;
};

namespace detail {

// Adapts Text to Widget<M>; a text emits nothing, so the message list is ignored.
template <class M>
class TextWidget final : public Widget<M> {
 public:
  explicit TextWidget(Text text) : text_(std::move(text)) {}
  Length width() const override { return text_.width(); }
  Length height() const override { return text_.height(); }
  Node layout(const Limits& limits, const Context& context) const override {
    return text_.layout(limits, context);
  }
  void run(const Node& node, Point origin, Frame& frame, std::vector<M>&) override {
    text_.run(node, origin, frame);
  }

 private:
  Text text_;
};

// Adapts Space to Widget<M>; running it draws nothing and emits nothing, it only takes room in
// layout.
template <class M>
class SpaceWidget final : public Widget<M> {
 public:
  explicit SpaceWidget(Space space) : space_(space) {}
  Length width() const override { return space_.width(); }
  Length height() const override { return space_.height(); }
  Node layout(const Limits& limits, const Context&) const override { return space_.layout(limits); }
  void run(const Node&, Point, Frame&, std::vector<M>&) override {}

 private:
  Space space_;
};

// Node positions are relative to the parent, so adding the parent's absolute origin gives the
// child's: origin (10, 20) with position (5, 0) gives (15, 20).
inline Point offset(Point origin, Point position) {
  return {origin.x + position.x, origin.y + position.y};
}
// The absolute rectangle a widget's node covers, used for the hit and draw area of buttons, scroll
// areas and fields.
inline Rectangle at(Point origin, Size size) {
  return {origin.x, origin.y, size.width, size.height};
}

// Main-axis layout of rows and columns.
enum class Axis : std::uint8_t { Horizontal, Vertical };
// One child as flex_layout sees it: main is its length along the axis, cross the other, and layout
// lays the child out under given limits.
struct FlexItem {
  Length main;
  Length cross;
  std::function<Node(const Limits&)> layout;
};
Node flex_layout(Axis axis, const Limits& limits, Length width, Length height,
                 const Padding& padding, float spacing, Alignment align_items,
                 std::span<const FlexItem> items);
// Places a child inside a container's content area.
Node container_layout(const Limits& limits, Length width, Length height, float max_width,
                      float max_height, const Padding& padding, Alignment align_x,
                      Alignment align_y, const std::function<Node(const Limits&)>& child);
Node scrollable_layout(const Context& context, const Limits& limits, Length width, Length height,
                       const std::function<Node(const Limits&)>& content);

}  // namespace detail

// Defined after the adapters are complete, since make_unique needs their full types.
template <class M>
Element<M>::Element(Text text)
    : widget_(std::make_unique<detail::TextWidget<M>>(std::move(text))) {}
template <class M>
Element<M>::Element(Space space) : widget_(std::make_unique<detail::SpaceWidget<M>>(space)) {}

// A row (horizontal) or column (vertical) of children, laid out one after the other with
// `spacing` between them; fill children share what the others leave.
template <class M, detail::Axis A>
class Flex : public Widget<M> {
 public:
  // An empty flex; children are added with push.
  Flex() = default;
  explicit Flex(std::vector<Element<M>> children) : children_(std::move(children)) {}

  // Named builders keep chaining on themselves; temporaries are moved through, as the setter macro
  // does.
  Flex& push(Element<M> child) & {
    children_.push_back(std::move(child));
    return *this;
  }
  Flex&& push(Element<M> child) && {
    children_.push_back(std::move(child));
    return std::move(*this);
  }
  VELMORA_UI_SETTER(Flex, spacing, float, spacing_)
  VELMORA_UI_SETTER(Flex, padding, Padding, padding_)
  VELMORA_UI_SETTER(Flex, width, Length, width_)
  VELMORA_UI_SETTER(Flex, height, Length, height_)
  VELMORA_UI_SETTER(Flex, align_items, Alignment, align_items_)

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  // For a Row the main length is a child's width, for a Column its height. The lambdas hold the
  // child widget and context by reference, so the items are valid only during this call.
  Node layout(const Limits& limits, const Context& context) const override {
    std::vector<detail::FlexItem> items;
    items.reserve(children_.size());
    for (const auto& child : children_) {
      const Widget<M>& w = child.widget();
      const bool horizontal = A == detail::Axis::Horizontal;
      items.push_back({horizontal ? w.width() : w.height(), horizontal ? w.height() : w.width(),
                       [&w, &context](const Limits& l) { return w.layout(l, context); }});
    }
    return detail::flex_layout(A, limits, width_, height_, padding_, spacing_, align_items_, items);
  }
  // Pairs children with child nodes by index and stops at the shorter list, so a child with no
  // node is not run; each child runs at its absolute origin, and messages collect in tree order.
  void run(const Node& node, Point origin, detail::Frame& frame, std::vector<M>& out) override {
    for (std::size_t i = 0; i < children_.size() && i < node.children.size(); ++i) {
      const Node& child = node.children[i];
      children_[i].widget().run(child, detail::offset(origin, child.position), frame, out);
    }
  }

 private:
  std::vector<Element<M>> children_;
  float spacing_ = 0.0F;
  Padding padding_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  Alignment align_items_ = Alignment::Start;
};

// A Row lays its children out left to right.
template <class M>
using Row = Flex<M, detail::Axis::Horizontal>;
// A Column lays its children out top to bottom.
template <class M>
using Column = Flex<M, detail::Axis::Vertical>;

// One child with padding, aligned inside the container's own size.
template <class M>
class Container : public Widget<M> {
 public:
  // Width and height default to shrink, maxima to unbounded and both alignments to Start.
  explicit Container(Element<M> content) : content_(std::move(content)) {}
  VELMORA_UI_SETTER(Container, padding, Padding, padding_)
  VELMORA_UI_SETTER(Container, width, Length, width_)
  VELMORA_UI_SETTER(Container, height, Length, height_)
  VELMORA_UI_SETTER(Container, max_width, float, max_width_)
  VELMORA_UI_SETTER(Container, max_height, float, max_height_)
  VELMORA_UI_SETTER(Container, align_x, Alignment, align_x_)
  VELMORA_UI_SETTER(Container, align_y, Alignment, align_y_)
  Container& center_x() & { return align_x(Alignment::Center); }
  // std::move(*this) picks the rvalue setter, so a temporary stays an rvalue through the chain.
  Container&& center_x() && { return std::move(*this).align_x(Alignment::Center); }
  Container& center_y() & { return align_y(Alignment::Center); }
  Container&& center_y() && { return std::move(*this).align_y(Alignment::Center); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  Node layout(const Limits& limits, const Context& context) const override {
    const Widget<M>& w = content_.widget();
    return detail::container_layout(
        limits, width_, height_, max_width_, max_height_, padding_, align_x_, align_y_,
        [&w, &context](const Limits& l) { return w.layout(l, context); });
  }
  void run(const Node& node, Point origin, detail::Frame& frame, std::vector<M>& out) override {
    // With no child node the content does not run.
    if (node.children.empty()) return;
    const Node& child = node.children.front();
    content_.widget().run(child, detail::offset(origin, child.position), frame, out);
  }

 private:
  Element<M> content_;
  Padding padding_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  float max_width_ = unbounded;
  float max_height_ = unbounded;
  Alignment align_x_ = Alignment::Start;
  Alignment align_y_ = Alignment::Start;
};

// A button around any content; without an on_press message it is disabled.
template <class M>
class Button : public Widget<M> {
 public:
  // The state is held by pointer taken from the reference, so it must outlive every run of this
  // tree.
  Button(ButtonState& state, Element<M> content) : state_(&state), content_(std::move(content)) {}
  VELMORA_UI_SETTER(Button, padding, Padding, padding_)
  VELMORA_UI_SETTER(Button, width, Length, width_)
  VELMORA_UI_SETTER(Button, height, Length, height_)
  VELMORA_UI_SETTER(Button, min_width, float, min_width_)
  VELMORA_UI_SETTER(Button, min_height, float, min_height_)
  Button& on_press(M message) & {
    // A second on_press replaces the first; only one message is ever emitted per press.
    on_press_.emplace(std::move(message));
    return *this;
  }
  Button&& on_press(M message) && {
    on_press_.emplace(std::move(message));
    return std::move(*this);
  }
  // The sheet is copied into a shared pointer of its own type S, so its overrides stay in effect
  // and copies of the button share one sheet.
  template <std::derived_from<ButtonStyleSheet> S>
  Button& style(S sheet) & {
    style_ = std::make_shared<S>(std::move(sheet));
    return *this;
  }
  template <std::derived_from<ButtonStyleSheet> S>
  Button&& style(S sheet) && {
    style_ = std::make_shared<S>(std::move(sheet));
    return std::move(*this);
  }

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  Node layout(const Limits& limits, const Context& context) const override {
    const Widget<M>& w = content_.widget();
    // Width and height narrow the incoming limits first; the minimum is then raised to min_width_
    // and min_height_, so a minimum of 0 with min_width_ 80 becomes 80 while the maximum stays as
    // it was.
    Limits own = limits.width(width_).height(height_);
    own = Limits({std::max(own.min().width, min_width_), std::max(own.min().height, min_height_)},
                 own.max());
    return detail::container_layout(
        own, width_, height_, unbounded, unbounded, padding_, Alignment::Start, Alignment::Start,
        [&w, &context](const Limits& l) { return w.layout(l, context); });
  }
  void run(const Node& node, Point origin, detail::Frame& frame, std::vector<M>& out) override {
    // begin_button comes before the content runs so the content is drawn inside the button, and
    // end_button after it; the button is enabled only when an on_press message is set.
    const bool pressed =
        frame.begin_button(*state_, detail::at(origin, node.size), *style_, on_press_.has_value());
    if (!node.children.empty()) {
      const Node& child = node.children.front();
      content_.widget().run(child, detail::offset(origin, child.position), frame, out);
    }
    frame.end_button();
    // The press message follows any messages the content emitted this frame.
    if (pressed && on_press_) out.push_back(*on_press_);
  }

 private:
  ButtonState* state_;
  Element<M> content_;
  std::optional<M> on_press_;
  // The default look, used until style is called.
  std::shared_ptr<const ButtonStyleSheet> style_ = std::make_shared<DefaultButtonStyle>();
  // Five units on every side until padding is set.
  Padding padding_{5.0F};
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  float min_width_ = 0.0F;
  float min_height_ = 0.0F;
};

// A vertically scrolled area around one child, with the toolkit's scroll bar.
template <class M>
class Scrollable : public Widget<M> {
 public:
  // The scroll state is held by pointer and must outlive every run of this tree.
  Scrollable(ScrollState& state, Element<M> content)
      : state_(&state), content_(std::move(content)) {}
  VELMORA_UI_SETTER(Scrollable, width, Length, width_)
  VELMORA_UI_SETTER(Scrollable, height, Length, height_)

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  Node layout(const Limits& limits, const Context& context) const override {
    const Widget<M>& w = content_.widget();
    return detail::scrollable_layout(
        context, limits, width_, height_,
        [&w, &context](const Limits& l) { return w.layout(l, context); });
  }
  void run(const Node& node, Point origin, detail::Frame& frame, std::vector<M>& out) override {
    // With no child node there is nothing to scroll and nothing runs.
    if (node.children.empty()) return;
    const Node& child = node.children.front();
    // The area's absolute rectangle and the content's full size go to begin_scrollable; the child
    // then runs at its own node position without adding origin, unlike the other containers.
    frame.begin_scrollable(*state_, detail::at(origin, node.size), child.size);
    content_.widget().run(child, child.position, frame, out);
    frame.end_scrollable(*state_);
  }

 private:
  ScrollState* state_;
  Element<M> content_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
};

// A one-line text field. Every edit emits on_change with the whole new text; Enter emits the
// on_submit message. The shown value is `value`: the program keeps it current from on_change.
template <class M>
class TextInput : public Widget<M> {
 public:
  // The placeholder shows while the value is empty is not shown here; the value shown is exactly
  // `value`, and on_change builds a message from each edited text.
  TextInput(TextInputState& state, std::string placeholder, std::string value,
            std::function<M(std::string)> on_change)
      : state_(&state),
        placeholder_(std::move(placeholder)),
        value_(std::move(value)),
        on_change_(std::move(on_change)) {}
  VELMORA_UI_SETTER(TextInput, size, float, size_)
  VELMORA_UI_SETTER(TextInput, padding, Padding, padding_)
  VELMORA_UI_SETTER(TextInput, width, Length, width_)
  TextInput& on_submit(M message) & {
    on_submit_.emplace(std::move(message));
    return *this;
  }
  TextInput&& on_submit(M message) && {
    on_submit_.emplace(std::move(message));
    return std::move(*this);
  }
  template <std::derived_from<TextInputStyleSheet> S>
  TextInput& style(S sheet) & {
    style_ = std::make_shared<S>(std::move(sheet));
    return *this;
  }
  template <std::derived_from<TextInputStyleSheet> S>
  TextInput&& style(S sheet) && {
    style_ = std::make_shared<S>(std::move(sheet));
    return std::move(*this);
  }

  Length width() const override { return width_; }
  // Always shrink: the field's height comes from the text size and padding, not from its parent.
  Length height() const override { return Length::shrink(); }
  Node layout(const Limits& limits, const Context& context) const override {
    // Layout reads the default text size from the context and run from the frame, so an unset
    // size_ means the renderer's default in both.
    const float text_size = size_.value_or(detail::default_text_size(context));
    // The content width is resolved inside the padded limits, then padding is added back: with
    // text size 20 and padding 5 the field asks for 20 + 10 = 30 in height.
    const Limits own = limits.width(width_).pad(padding_);
    const Size content = own.resolve(width_, Length::shrink(), {0.0F, text_size});
    return Node{limits.resolve(
                    width_, Length::shrink(),
                    {content.width + padding_.horizontal(), content.height + padding_.vertical()}),
                {},
                {}};
  }
  void run(const Node& node, Point origin, detail::Frame& frame, std::vector<M>& out) override {
    const float text_size = size_.value_or(frame.default_text_size());
    auto outcome = frame.text_input(*state_, detail::at(origin, node.size), placeholder_, value_,
                                    text_size, padding_, *style_);
    // The edited text moves into the message after value_ copies it, so value_ keeps its own copy;
    // with no on_change the edit is shown for the rest of the update but no message is emitted.
    if (outcome.changed) {
      // Later frames of the same update show the edited text; the next view brings the
      // program's own value.
      value_ = *outcome.changed;
      if (on_change_) out.push_back(on_change_(std::move(*outcome.changed)));
    }
    // Enter emits only when an on_submit message is set, after any change message of the same
    // frame.
    if (outcome.submitted && on_submit_) out.push_back(*on_submit_);
  }

 private:
  TextInputState* state_;
  std::string placeholder_;
  std::string value_;
  std::function<M(std::string)> on_change_;
  std::optional<M> on_submit_;
  std::shared_ptr<const TextInputStyleSheet> style_ = std::make_shared<DefaultTextInputStyle>();
  std::optional<float> size_;  // unset: the renderer's default text size
  Padding padding_{5.0F};
  // Fill by default, unlike the other widgets here, so a field takes the width its parent leaves.
  Length width_ = Length::fill();
};

// A drop-down list of options; picking one emits on_selected with a copy of it. The field shows
// the label of `selected`, which need not be one of the options; when the menu opens, the row of
// the option equal to it is highlighted.
template <std::equality_comparable T, class M>
class PickList : public Widget<M> {
 public:
  using Labeler = std::function<std::string(const T&)>;

  // T must be equality-comparable so the selected value can be found among the options.
  PickList(PickListState& state, std::vector<T> options, std::optional<T> selected,
           std::function<M(T)> on_selected, Labeler label)
      : state_(&state),
        options_(std::move(options)),
        selected_(std::move(selected)),
        on_selected_(std::move(on_selected)),
        label_(std::move(label)) {}
  // The setter is named text_size but sets size_; unset means the default text size.
  VELMORA_UI_SETTER(PickList, text_size, float, size_)
  VELMORA_UI_SETTER(PickList, padding, Padding, padding_)
  VELMORA_UI_SETTER(PickList, width, Length, width_)
  VELMORA_UI_SETTER(PickList, placeholder, std::string, placeholder_)
  template <std::derived_from<PickListStyleSheet> S>
  PickList& style(S sheet) & {
    style_ = std::make_shared<S>(std::move(sheet));
    return *this;
  }
  template <std::derived_from<PickListStyleSheet> S>
  PickList&& style(S sheet) && {
    style_ = std::make_shared<S>(std::move(sheet));
    return std::move(*this);
  }

  Length width() const override { return width_; }
  Length height() const override { return Length::shrink(); }
  // The field is as wide as the widest of the placeholder, every option's label and the selected
  // label, plus the icon's space and horizontal padding: widest 100, icon space 20 and padding 5
  // give 130; its height is the text size plus vertical padding.
  Node layout(const Limits& limits, const Context& context) const override {
    const float text_size = size_.value_or(detail::default_text_size(context));
    float widest = detail::measure_text(context, placeholder_, text_size, unbounded).width;
    for (const auto& option : options_) {
      widest = std::max(widest,
                        detail::measure_text(context, label_(option), text_size, unbounded).width);
    }
    // The selected value may not be among the options, so its label is measured too.
    if (selected_) {
      widest = std::max(
          widest, detail::measure_text(context, label_(*selected_), text_size, unbounded).width);
    }
    const float icon = detail::pick_list_icon_space(text_size, style_->active().icon_size);
    return Node{
        limits.resolve(width_, Length::shrink(),
                       {widest + icon + padding_.horizontal(), text_size + padding_.vertical()}),
        {},
        {}};
  }
  void run(const Node& node, Point origin, detail::Frame& frame, std::vector<M>& out) override {
    // Labels are rebuilt from label_ at every run, so they follow the options as given to this
    // tree.
    std::vector<std::string> labels;
    labels.reserve(options_.size());
    for (const auto& option : options_)
      labels.push_back(label_(option));
    std::optional<std::string> selected;
    std::optional<std::size_t> selected_option;
    if (selected_) {
      selected = label_(*selected_);
      // With duplicate options the first one equal to the selected value is highlighted; with none
      // equal, no row is.
      const auto equal = std::find(options_.begin(), options_.end(), *selected_);
      if (equal != options_.end())
        selected_option = static_cast<std::size_t>(equal - options_.begin());
    }
    const auto picked =
        frame.pick_list(*state_, detail::at(origin, node.size), labels, selected, selected_option,
                        placeholder_, size_.value_or(frame.default_text_size()), padding_, *style_);
    // The picked index is checked against the options before one is copied into the message, and
    // nothing is emitted without an on_selected callback.
    if (picked && *picked < options_.size() && on_selected_) {
      out.push_back(on_selected_(options_[*picked]));
    }
  }

 private:
  PickListState* state_;
  std::vector<T> options_;
  std::optional<T> selected_;
  std::function<M(T)> on_selected_;
  Labeler label_;
  std::shared_ptr<const PickListStyleSheet> style_ = std::make_shared<DefaultPickListStyle>();
  std::optional<float> size_;
  Padding padding_{5.0F};
  // Shrink by default, so the field is as wide as its widest label needs.
  Length width_ = Length::shrink();
  // Empty until set; its width still counts in layout.
  std::string placeholder_;
};

#undef VELMORA_UI_SETTER

}  // namespace velmora::ui
