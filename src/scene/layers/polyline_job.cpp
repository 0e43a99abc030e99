/*
 * Places a window's values in clip space, reduces the points to one per neighbouring pair, and
 * pads index lists for upload.
 */
#include "scene/layers/polyline_job.hpp"

namespace velmora {

namespace {

// Divided in 32-bit arithmetic on purpose: every slot sits where the other layers put it.
const float kSlotStep = 1.8f / 59.0f;
// Keeps a zero value just above the bottom line instead of on it.
constexpr double kZeroFloor = 0.00001;

}  // namespace

std::vector<glm::vec3> line_points(std::span<const double> values, double max) {
  std::vector<glm::vec3> points;
  points.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = values[i] == 0.0 ? kZeroFloor : values[i];
    // Index 59 lands at about 59 × 1.8 / 59 − 0.9 = 0.9.
    const float x = static_cast<float>(i) * kSlotStep - 0.9f;
    // A value equal to max gives 1.12 − 0.7 = 0.42; half of max gives −0.14.
    const float y = static_cast<float>(v / max) * 1.12f - 0.7f;
    points.push_back({x, y, 0.0f});
  }
  return points;
}

std::vector<glm::vec3> smooth_points(std::span<const glm::vec3> points) {
  std::vector<glm::vec3> smoothed;
  if (points.size() < 2) return smoothed;
  // With 4 points, j runs 0 to 2: the first point, the midpoint of points 1 and 2, then the last
  // point.
  const size_t last_pair = points.size() - 2;
  smoothed.reserve(last_pair + 1);
  for (size_t j = 0; j <= last_pair; ++j) {
    if (j == 0) {
      smoothed.push_back(points.front());
    } else if (j == last_pair) {
      smoothed.push_back(points.back());
    } else {
      smoothed.push_back((points[j] + points[j + 1]) * 0.5f);
    }
  }
  return smoothed;
}

uint32_t pad_line_indices(std::vector<uint16_t>& indices) {
  const auto count = static_cast<uint32_t>(indices.size());
  // 7 indices get 3 zeros, 20 bytes in all; 6 get 2, 16 bytes.
  indices.resize(indices.size() + count % 4, 0);
  return count;
}

}  // namespace velmora
