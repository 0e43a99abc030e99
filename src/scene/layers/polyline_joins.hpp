#pragma once
// The geometry of one inner point of the polyline: the two half-segments that meet at it, from
// the smoothed point before it (A) through the sample point (P) to the smoothed point after it
// (B), offset to both sides and joined as a straight run or with a miter on the outer side.
//
// All arithmetic is in 32-bit floats; every input point has z = 0, so every vertex has z = 0.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace velmora {

struct JoinOffsets {
  glm::vec3 incoming;  // N1: offset of A..P, length w, towards the outer side of the bend
  glm::vec3 outgoing;  // N2: offset of P..B, likewise
  bool turn;           // anticlockwise at P, or straight
};

JoinOffsets join_offsets(glm::vec3 a, glm::vec3 p, glm::vec3 b, float w);

enum class JoinCase { Straight, Bend, NoBlock };

// How the outer offset lines A1 + s·d1 and B2 + t·d2 meet, and the miter point X of a bend.
struct JoinShape {
  JoinCase kind;
  JoinOffsets offsets;
  float g = 0.0f;  // d1 × d2; the lines count as parallel below 0.00001 either way
  float s = 0.0f;  // 0 when parallel
  float t = 0.0f;
  glm::vec3 miter{0.0f};  // only for a bend
};

JoinShape join_shape(glm::vec3 a, glm::vec3 p, glm::vec3 b, float w);

// A list of vertices and a triangle list into it, counting from 0.
struct LineBlock {
  std::vector<glm::vec3> vertices;
  std::vector<uint16_t> indices;
};

struct JoinBlocks {
  std::optional<LineBlock> core;
  std::optional<LineBlock> edge;  // only with edge_ratio > 0, and only beside a core block
};

// The core and edge blocks of the point P; both absent where the offsets are not finite.
JoinBlocks join_blocks(glm::vec3 a, glm::vec3 p, glm::vec3 b, float half_width, float edge_ratio);

}  // namespace velmora
