#pragma once
// Curves and outlines of the mesh layer computed on the calling thread, and the pixels they
// cover at 240 x 120.

#include <algorithm>
#include <span>
#include <vector>

#include "scene/layers/mesh_curve.hpp"
#include "scene/layers/mesh_triangulation.hpp"

namespace velmora::testing {

inline Curve curve_of(std::span<const double> samples) {
  const double max = *std::max_element(samples.begin(), samples.end());
  Curve curve;
  for (size_t k = 0; k + 1 < samples.size(); ++k) {
    auto points = segment_curve(samples, max, k, curve_step());
    curve.insert(curve.end(), points.begin(), points.end());
  }
  return curve;
}

inline std::vector<SplineVertex> outline_of(std::span<const double> samples) {
  Curve outline = curve_of(samples);
  close_outline(outline);
  return outline;
}

}  // namespace velmora::testing
