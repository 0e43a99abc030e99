#include "scene/layers/polyline_joins.hpp"

#include <cmath>

namespace velmora {

namespace {

// Below this |G| the offset lines count as parallel.
constexpr float kParallel = 0.00001f;

float length(glm::vec3 d) {
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The points every block is made of.
struct JoinFrame {
  glm::vec3 a, p, b;
  glm::vec3 n1, n2;  // full offsets, length w
  glm::vec3 m;       // P to the miter point (bend only)
  glm::vec3 x;       // the miter point (bend only)
  float q;           // share of the half width inside the core band
};

LineBlock quads(std::vector<glm::vec3> vertices) {
  LineBlock block{.vertices = std::move(vertices), .indices = {}};
  for (uint16_t k = 0; 4 * k < block.vertices.size(); ++k) {
    const uint16_t o = 4 * k;
    block.indices.insert(block.indices.end(), {o, uint16_t(o + 1), uint16_t(o + 2), uint16_t(o + 2),
                                               uint16_t(o + 3), o});
  }
  return block;
}

LineBlock straight_core(const JoinFrame& f) {
  const glm::vec3 qn1 = f.q * f.n1;
  const glm::vec3 qn2 = f.q * f.n2;
  return {.vertices = {f.a - qn1, f.p - qn1, f.p + qn1, f.a + qn1, f.p - qn2, f.b - qn2, f.b + qn2,
                       f.p + qn2},
          .indices = {0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}};
}

// The outer-side bands of the incoming and outgoing half-segments, then the inner-side ones.
LineBlock straight_edge(const JoinFrame& f) {
  const glm::vec3 qn1 = f.q * f.n1;
  const glm::vec3 qn2 = f.q * f.n2;
  return quads({f.a + qn1, f.p + qn1, f.p + f.n1, f.a + f.n1,  //
                f.p + qn2, f.b + qn2, f.b + f.n2, f.p + f.n2,  //
                f.a - f.n1, f.p - f.n1, f.p - qn1, f.a - qn1,  //
                f.p - f.n2, f.b - f.n2, f.b - qn2, f.p - qn2});
}

// Both quads share the inner corner P - q·M; (1, 4, 6) fills the joint and (4, 5, 6) is the
// miter tip.
LineBlock bend_core(const JoinFrame& f) {
  const glm::vec3 qn1 = f.q * f.n1;
  const glm::vec3 qn2 = f.q * f.n2;
  const glm::vec3 qm = f.q * f.m;
  return {.vertices = {f.a - qn1, f.p - qm, f.b - qn2, f.b + qn2, f.p + qn2, f.p + qm, f.p + qn1,
                       f.a + qn1},
          .indices = {1, 6, 7, 7, 0, 1, 1, 2, 3, 3, 4, 1, 1, 4, 6, 4, 5, 6}};
}

// A fan around the core's outer tip out to A + N1, X, B + N2, and one around P - M (where the
// inner offset lines meet) out to the core's inner corners.
LineBlock bend_edge(const JoinFrame& f) {
  const glm::vec3 qn1 = f.q * f.n1;
  const glm::vec3 qn2 = f.q * f.n2;
  const glm::vec3 qm = f.q * f.m;
  return {.vertices = {f.a + qn1, f.p + qm, f.b + qn2, f.b + f.n2, f.x, f.a + f.n1,  //
                       f.a - f.n1, f.p - f.m, f.b - f.n2, f.b - qn2, f.p - qm, f.a - qn1},
          .indices = {0, 1, 5, 5, 1, 4, 4, 1, 3, 3, 1, 2, 6, 7, 11, 11, 7, 10, 10, 7, 9, 9, 7, 8}};
}

}  // namespace

JoinOffsets join_offsets(glm::vec3 a, glm::vec3 p, glm::vec3 b, float w) {
  const glm::vec3 u = p - a;
  const glm::vec3 v = b - p;
  const float cross = (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
  const bool turn = cross >= 0.0f;
  const float ku = w / length(u);
  const float kv = w / length(v);
  if (turn) return {ku * glm::vec3(u.y, -u.x, -u.z), kv * glm::vec3(v.y, -v.x, -v.z), true};
  return {ku * glm::vec3(-u.y, u.x, u.z), kv * glm::vec3(-v.y, v.x, v.z), false};
}

JoinShape join_shape(glm::vec3 a, glm::vec3 p, glm::vec3 b, float w) {
  const JoinOffsets offsets = join_offsets(a, p, b, w);
  const glm::vec3 a1 = a + offsets.incoming;
  const glm::vec3 p1 = p + offsets.incoming;
  const glm::vec3 p2 = p + offsets.outgoing;
  const glm::vec3 b2 = b + offsets.outgoing;
  const glm::vec3 d1 = p1 - a1;
  const glm::vec3 d2 = p2 - b2;

  const float g = d1.x * d2.y - d1.y * d2.x;
  if (-kParallel < g && g < kParallel) {
    return {.kind = JoinCase::Straight, .offsets = offsets, .g = g};
  }

  const float s = ((a1.y - b2.y) * d2.x - (a1.x - b2.x) * d2.y) / g;
  const float t = ((a1.y - b2.y) * d1.x - (a1.x - b2.x) * d1.y) / g;
  if (!std::isfinite(s) || !std::isfinite(t)) {
    return {.kind = JoinCase::NoBlock, .offsets = offsets, .g = g, .s = s, .t = t};
  }
  // A real turn puts the meeting point beyond P on both offset lines. On long steep
  // half-segments a join that turns by a few hundredths of a degree can round s or t to 1 or
  // just below; such a join is straight for drawing purposes, not a gap.
  if (s > 1.0f && t > 1.0f) {
    const glm::vec3 x(a1.x + s * d1.x, a1.y + s * d1.y, 0.0f);
    return {.kind = JoinCase::Bend, .offsets = offsets, .g = g, .s = s, .t = t, .miter = x};
  }
  return {.kind = JoinCase::Straight, .offsets = offsets, .g = g, .s = s, .t = t};
}

JoinBlocks join_blocks(glm::vec3 a, glm::vec3 p, glm::vec3 b, float half_width, float edge_ratio) {
  const JoinShape shape = join_shape(a, p, b, half_width);
  if (shape.kind == JoinCase::NoBlock) return {};
  const JoinFrame frame{.a = a,
                        .p = p,
                        .b = b,
                        .n1 = shape.offsets.incoming,
                        .n2 = shape.offsets.outgoing,
                        .m = shape.miter - p,
                        .x = shape.miter,
                        .q = 1.0f - edge_ratio};
  const bool bend = shape.kind == JoinCase::Bend;
  JoinBlocks blocks;
  blocks.core = bend ? bend_core(frame) : straight_core(frame);
  if (edge_ratio > 0.0f) blocks.edge = bend ? bend_edge(frame) : straight_edge(frame);
  return blocks;
}

}  // namespace velmora
