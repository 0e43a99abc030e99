#pragma once
// The last stage of the mesh layer's pipeline, "create_mesh": closes the area between a curve
// and the bottom line y = -0.7 into an outline and triangulates it by ear clipping.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/channel.hpp"
#include "scene/layers/mesh_curve.hpp"
#include "scene/layers/spline_vertex.hpp"

namespace velmora {

// A triangle list padded with zeros to a multiple of 4 indices, and the outline it indexes.
struct MeshData {
  std::vector<uint16_t> indices;
  std::vector<SplineVertex> vertices;
};

// The curve, then the bottom-right corner under its last point and the bottom-left corner
// (-0.9, -0.7). An empty curve stays empty.
void close_outline(std::vector<SplineVertex>& curve);

// Appends the triangles of `outline` (clockwise, curve on top) to `indices`, three per
// triangle, unpadded. The candidate order: the live vertex farthest from the top-left corner
// (-1, 1) first, then backwards around the outline after a refused candidate.
void triangulate_outline(std::span<const SplineVertex> outline, std::vector<uint16_t>& indices);

// Appends (count mod 4) zero indices.
void pad_indices(std::vector<uint16_t>& indices);

struct CreateMeshStage {
  Receiver<Curve> curves;
  std::optional<Sender<MeshData>> result_sender;
};
void create_mesh_loop(CreateMeshStage stage);

}  // namespace velmora
