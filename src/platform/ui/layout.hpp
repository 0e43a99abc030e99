// Layout vocabulary shared by the widgets: the limits a parent gives a child and the node a child
// gives back (its size and its position inside the parent).
#pragma once

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/ui/types.hpp"

namespace velmora::ui {

struct Node {
  Size size;
  Point position;  // relative to the parent's node
  std::vector<Node> children;
  Rectangle bounds() const { return {position.x, position.y, size.width, size.height}; }
};

inline constexpr float unbounded = std::numeric_limits<float>::infinity();

class Limits {
 public:
  Limits() = default;
  Limits(Size min, Size max) : min_(min), max_(max) {}

  Size min() const { return min_; }
  Size max() const { return max_; }

  // The limits a widget of the given width keeps for itself: a fixed width pins both ends,
  // fill and shrink leave them.
  Limits width(Length width) const;
  Limits height(Length height) const;
  Limits max_width(float width) const;
  Limits max_height(float height) const;
  // Removes the padding from both ends.
  Limits pad(const Padding& padding) const;
  // No minimum.
  Limits loose() const { return {{0.0F, 0.0F}, max_}; }
  // The size a widget of these lengths takes around content of `content` size: fill takes the
  // maximum, shrink the content clamped to the limits, units the fixed size clamped.
  Size resolve(Length width, Length height, Size content) const;

 private:
  Size min_;
  Size max_{unbounded, unbounded};
};

}  // namespace velmora::ui
