// Row, column, container and scrollable layout, and the text widget.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ui/element.hpp"
#include "platform/ui/layout.hpp"

namespace velmora::ui {

namespace {
// Unlike std::clamp, this tolerates low above high, and then low wins: clamp_to(5, 10, 3) takes
// min(5, 3) = 3, then max(10, 3) = 10.
float clamp_to(float value, float low, float high) {
  return std::max(low, std::min(value, high));
}
}  // namespace

// Only a Units width changes the limits. Its value is first clamped into the current range, so
// Units 300 inside 0..200 pins both ends at 200.
Limits Limits::width(Length width) const {
  if (width.kind() != Length::Kind::Units) return *this;
  const float w = clamp_to(width.value(), min_.width, max_.width);
  return {{w, min_.height}, {w, max_.height}};
}

Limits Limits::height(Length height) const {
  if (height.kind() != Length::Kind::Units) return *this;
  const float h = clamp_to(height.value(), min_.height, max_.height);
  return {{min_.width, h}, {max_.width, h}};
}

// Lowers only the maximum. Clamping keeps it at or above the minimum, so a request of 20 with a
// minimum of 50 leaves the maximum at 50.
Limits Limits::max_width(float width) const {
  const float w = clamp_to(width, min_.width, max_.width);
  return {min_, {w, max_.height}};
}

Limits Limits::max_height(float height) const {
  const float h = clamp_to(height, min_.height, max_.height);
  return {min_, {max_.width, h}};
}

// Each bound shrinks by the padding's total and stops at zero: a maximum width of 100 with 120 of
// horizontal padding gives 0, not -20.
Limits Limits::pad(const Padding& padding) const {
  const auto shrink = [](float v, float by) { return std::max(0.0F, v - by); };
  return {{shrink(min_.width, padding.horizontal()), shrink(min_.height, padding.vertical())},
          {shrink(max_.width, padding.horizontal()), shrink(max_.height, padding.vertical())}};
}

// Fill takes the maximum only when that maximum is finite. Under unbounded limits it falls back to
// the clamped content, as Shrink does: Fill with content 80 and limits 0..infinity gives 80.
Size Limits::resolve(Length width, Length height, Size content) const {
  const auto one = [](Length length, float content, float low, float high) {
    switch (length.kind()) {
      case Length::Kind::Fill:
        return std::isfinite(high) ? high : clamp_to(content, low, high);
      case Length::Kind::Units:
        return clamp_to(length.value(), low, high);
      case Length::Kind::Shrink:
        break;
    }
    return clamp_to(content, low, high);
  };
  return {one(width, content.width, min_.width, max_.width),
          one(height, content.height, min_.height, max_.height)};
}

// Measures the text wrapped at the widest width it may keep, then sizes a childless node around
// that measurement.
Node Text::layout(const Limits& limits, const Context& context) const {
  const float text_size = size_.value_or(detail::default_text_size(context));
  const Limits own = limits.width(width_).height(height_);
  const float wrap = own.max().width;
  const Size content = detail::measure_text(context, content_, text_size, wrap);
  return Node{own.resolve(width_, height_, content), {}, {}};
}

// Wraps at the node's resolved width, which can be narrower than the maximum that layout measured
// with.
void Text::run(const Node& node, Point origin, detail::Frame& frame) const {
  const float text_size = size_.value_or(frame.default_text_size());
  frame.text(detail::at(origin, node.size), content_, text_size, color_, node.size.width);
}

namespace detail {

namespace {

// Maps main and cross onto width and height, so one routine lays out rows (main is width) and
// columns (main is height).
struct AxisView {
  Axis axis;
  float main(Size s) const { return axis == Axis::Horizontal ? s.width : s.height; }
  float cross(Size s) const { return axis == Axis::Horizontal ? s.height : s.width; }
  Size size(float main, float cross) const {
    return axis == Axis::Horizontal ? Size{main, cross} : Size{cross, main};
  }
  Point point(float main, float cross) const {
    return axis == Axis::Horizontal ? Point{main, cross} : Point{cross, main};
  }
};

// Offset of an extent within space along one axis. Start and Fill give 0. With space 100 and
// extent 40, Center gives 30 and End gives 60. An extent larger than the space gives a negative
// offset.
float aligned(Alignment alignment, float space, float extent) {
  switch (alignment) {
    case Alignment::Center:
      return (space - extent) / 2.0F;
    case Alignment::End:
      return space - extent;
    case Alignment::Start:
    case Alignment::Fill:
      break;
  }
  return 0.0F;
}

}  // namespace

// Runs in passes. Children that do not fill take room in order. Fill children then split what is
// left by weight. Children set to stretch are laid out again at the final cross size. Last, every
// child is placed along the main axis with spacing, shifted by the padding.
Node flex_layout(Axis axis, const Limits& limits, Length width, Length height,
                 const Padding& padding, float spacing, Alignment align_items,
                 std::span<const FlexItem> items) {
  const AxisView v{axis};
  const Limits own = limits.width(width).height(height);
  const Limits inner = own.pad(padding);
  const float max_main = v.main(inner.max());
  const float max_cross = v.cross(inner.max());
  // n children have n - 1 gaps. The empty check comes first, so items.size() - 1 cannot wrap
  // around.
  const float total_spacing = items.empty() ? 0.0F : spacing * static_cast<float>(items.size() - 1);

  std::vector<Node> nodes(items.size());
  float used = total_spacing;
  float cross = 0.0F;
  // Sum of the Fill weights, with a weight of 0 counting as 1. So whenever a Fill child exists,
  // the share division below has a nonzero divisor.
  std::uint32_t portions = 0;
  // Children that do not fill take what they need first, in order.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const FlexItem& item = items[i];
    if (item.main.is_fill()) {
      portions += std::max<std::uint32_t>(item.main.value(), 1);
      continue;
    }
    // A later child sees only what earlier children and all the spacing left, never less than
    // zero.
    const float room = std::max(0.0F, max_main - used);
    const Limits child({0.0F, 0.0F}, v.size(room, max_cross));
    nodes[i] = item.layout(child);
    used += v.main(nodes[i].size);
    cross = std::max(cross, v.cross(nodes[i].size));
  }
  // Fill children share the rest by portion.
  const float rest = std::isfinite(max_main) ? std::max(0.0F, max_main - used) : 0.0F;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const FlexItem& item = items[i];
    if (!item.main.is_fill()) continue;
    // For example, rest 300 with weights 1 and 2 (portions 3) gives shares of 100 and 200.
    const float share = rest * static_cast<float>(std::max<std::uint16_t>(item.main.value(), 1)) /
                        static_cast<float>(portions);
    // Pinned exactly to its share along the main axis, and free along the cross axis up to
    // max_cross.
    const Limits child(v.size(share, 0.0F), v.size(share, max_cross));
    nodes[i] = item.layout(child);
    used += v.main(nodes[i].size);
    cross = std::max(cross, v.cross(nodes[i].size));
  }

  const Size content = v.size(used, cross);
  const Size inner_size = inner.resolve(width, height, content);
  const float cross_space = v.cross(inner_size);
  // Children that fill across, or every child with Fill alignment, stretch to the row's height
  // (the column's width).
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool stretch = items[i].cross.is_fill() || align_items == Alignment::Fill;
    // Only children smaller than the cross space are laid out again, with their main size kept and
    // their cross size fixed.
    if (stretch && v.cross(nodes[i].size) < cross_space) {
      const float main = v.main(nodes[i].size);
      nodes[i] = items[i].layout(Limits(v.size(main, cross_space), v.size(main, cross_space)));
    }
  }
  float position = 0.0F;
  for (auto& node : nodes) {
    const float offset = aligned(align_items, cross_space, v.cross(node.size));
    const Point p = v.point(position, offset);
    // Every child is offset by the top-left padding; positions are relative to this node.
    node.position = {p.x + padding.left, p.y + padding.top};
    position += v.main(node.size) + spacing;
  }
  // The padding is added back, and the outer size resolves against the unpadded limits.
  const Size size = own.resolve(
      width, height,
      {inner_size.width + padding.horizontal(), inner_size.height + padding.vertical()});
  return Node{size, {}, std::move(nodes)};
}

// Caps the limits with the maxima before the lengths apply. It lays the single child out loosely
// inside the padding, then places it by align_x and align_y in the space the padding leaves.
Node container_layout(const Limits& limits, Length width, Length height, float max_width,
                      float max_height, const Padding& padding, Alignment align_x,
                      Alignment align_y, const std::function<Node(const Limits&)>& child) {
  const Limits own = limits.max_width(max_width).max_height(max_height).width(width).height(height);
  Node content = child(own.pad(padding).loose());
  const Size size = own.resolve(
      width, height,
      {content.size.width + padding.horizontal(), content.size.height + padding.vertical()});
  // Clamped at zero, so padding larger than the size leaves no negative space to align in.
  const float inner_width = std::max(0.0F, size.width - padding.horizontal());
  const float inner_height = std::max(0.0F, size.height - padding.vertical());
  content.position = {padding.left + aligned(align_x, inner_width, content.size.width),
                      padding.top + aligned(align_y, inner_height, content.size.height)};
  return Node{size, {}, {std::move(content)}};
}

Node scrollable_layout(const Context& context, const Limits& limits, Length width, Length height,
                       const std::function<Node(const Limits&)>& content) {
  const Limits own = limits.width(width).height(height);
  // Content always gets unbounded height; only its width is limited.
  const auto lay_out = [&](float room) { return content(Limits({0.0F, 0.0F}, {room, unbounded})); };
  Node child = lay_out(own.max().width);
  // Content taller than the area gets the bar beside it, and less room.
  float bar = 0.0F;
  if (child.size.height > own.max().height) {
    bar = scroll_bar_width(context);
    // Second pass only on overflow. With a maximum width of 300 and a bar width b, the content is
    // laid out at 300 - b, and the node then reports the child's width plus b.
    child = lay_out(std::max(0.0F, own.max().width - bar));
  }
  const Size size = own.resolve(width, height, {child.size.width + bar, child.size.height});
  return Node{size, {}, {std::move(child)}};
}

}  // namespace detail
}  // namespace velmora::ui
