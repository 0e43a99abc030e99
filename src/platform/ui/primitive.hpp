// What one toolkit frame leaves for drawing: triangles in logical units, grouped by clip rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/types.hpp"

namespace velmora::ui {

struct DrawVertex {
  float x, y;           // logical units
  float u, v;           // font atlas coordinates
  std::uint32_t color;  // RGBA8, red in the lowest byte, sRGB-encoded, straight alpha
  friend bool operator==(const DrawVertex&, const DrawVertex&) = default;
};
static_assert(sizeof(DrawVertex) == 20);

struct DrawCommand {
  Rectangle clip;  // logical units
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  std::int32_t base_vertex = 0;
  friend bool operator==(const DrawCommand&, const DrawCommand&) = default;
};

struct Primitive {
  std::vector<DrawVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<DrawCommand> commands;
  MouseInteraction mouse_interaction = MouseInteraction::Idle;
  bool empty() const { return commands.empty(); }
  // The same triangles in the same clip rectangles (whatever the cursor kinds).
  bool draws_like(const Primitive& other) const {
    return vertices == other.vertices && indices == other.indices && commands == other.commands;
  }
};

}  // namespace velmora::ui
