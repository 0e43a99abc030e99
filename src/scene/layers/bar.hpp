#pragma once
// One graph rectangle on the CPU and the two GPU formats it is drawn with: the 24-byte quad
// vertex and the 80-byte per-instance model matrix and colour.

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace velmora {

struct BarVertex {
  std::array<float, 3> position;
  std::array<float, 3> color;
};
static_assert(sizeof(BarVertex) == 24);

struct BarInstance {
  std::array<std::array<float, 4>, 4> model;  // column by column
  std::array<float, 4> color;
};
static_assert(sizeof(BarInstance) == 80);

struct Bar {
  glm::vec3 position{0.0f};
  glm::vec4 rotation{0.0f};  // always zero; not part of the model matrix
  glm::vec3 scale{1.0f};
  glm::vec4 color{0.0f};

  // Model matrix = translation × scale, then the colour.
  BarInstance to_instance() const;
};

// The unscaled bar: 0.0225 wide, 1.12 high, centred on its position, at z = 1.
inline constexpr std::array<BarVertex, 4> kBarQuad{{
    {{-0.01125f, 0.56f, 1.0f}, {0.0f, 0.05f, 0.0f}},
    {{-0.01125f, -0.56f, 1.0f}, {0.0f, 0.05f, 0.0f}},
    {{0.01125f, -0.56f, 1.0f}, {0.0f, 0.05f, 0.0f}},
    {{0.01125f, 0.56f, 1.0f}, {0.0f, 0.05f, 0.0f}},
}};
inline constexpr std::array<uint16_t, 6> kBarIndices{0, 1, 2, 2, 3, 0};

}  // namespace velmora
