#pragma once
// What the polyline layer hands its worker per new value and what it gets back: the window's
// sample points with their smoothed neighbours, and the two finished triangle meshes.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace velmora {

struct LineJob {
  std::vector<glm::vec3> points;    // one per window value, oldest first
  std::vector<glm::vec3> smoothed;  // one per pair of neighbouring points
  float half_width = 0.01f;
  float edge_ratio = 0.3f;  // share of the half width taken by each edge band
};

struct LineMeshes {
  std::vector<glm::vec3> core_vertices;
  std::vector<uint16_t> core_indices;
  std::vector<glm::vec3> edge_vertices;
  std::vector<uint16_t> edge_indices;
};

// The graph slot of each value, in clip space: x from -0.9 (oldest) in steps of 1.8 / 59, y from
// just above -0.7 (a value of 0 counts as 0.00001) to 0.42 (the maximum); z = 0.
std::vector<glm::vec3> line_points(std::span<const double> values, double max);

// One point per neighbouring pair: the end points themselves for the first and last pair,
// the pair's midpoint for every other.
std::vector<glm::vec3> smooth_points(std::span<const glm::vec3> points);

// Appends (count mod 4) zero indices, which makes the upload's byte size a multiple of 4, and
// returns the count before them: the number to draw.
uint32_t pad_line_indices(std::vector<uint16_t>& indices);

}  // namespace velmora
