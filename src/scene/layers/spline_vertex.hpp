#pragma once
// A point of a curve in clip space (z is always 0); also the mesh layer's vertex format.

#include <array>

namespace velmora {

struct SplineVertex {
  std::array<float, 3> position{};

  bool operator==(const SplineVertex&) const = default;
};
static_assert(sizeof(SplineVertex) == 12);

}  // namespace velmora
