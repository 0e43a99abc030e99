#pragma once
// The control points of the GPU spline: one per window value, in the bars' 60 slots, on the
// 16-byte record the compute shader reads and writes.

#include <array>
#include <span>
#include <vector>

namespace velmora {

// x, y, z, w; z is 0 and w is 1 for every control point and therefore every curve point.
struct GpuSplineVertex {
  std::array<float, 4> position;
};
static_assert(sizeof(GpuSplineVertex) == 16);

// Value i at x = i * step - 0.9 and y = v / max * 1.12 - 0.7, in 32-bit arithmetic; no value is
// skipped. A maximum of 0 puts every point on the zero line.
std::vector<GpuSplineVertex> control_points(std::span<const double> window, double max);

}  // namespace velmora
