#include "scene/layers/mesh_triangulation.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace velmora {

namespace {

constexpr float kBottom = -0.7f;
constexpr float kLeft = -0.9f;
constexpr SplineVertex kReference{{-1.0f, 1.0f, 0.0f}};
// Cross products smaller than this count as zero: the three vertices lie on one line.
constexpr float kCollinear = 0.00001f;
constexpr float kStraightAngle = 3.1415927f;

// The shortest decimal that reads back as the same float, never with an exponent.
std::string plain_float(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, end.ptr);
}

std::string debug_float(float value) {
  std::string text = plain_float(value);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

enum class SignClass { Positive, Negative, Zero };

SignClass sign_class(float c) {
  if (c > 0) return SignClass::Positive;
  if (c < 0) return SignClass::Negative;
  return SignClass::Zero;  // 0 or NaN
}

struct Point {
  float x, y, z;
};

Point relative(const SplineVertex& v) {
  return {v.position[0] - kReference.position[0], v.position[1] - kReference.position[1],
          v.position[2] - kReference.position[2]};
}

float distance_of(const SplineVertex& v) {
  const float dx = v.position[0] + 1.0f;
  const float dy = v.position[1] - 1.0f;
  return dx * dx + dy * dy;
}

// One entry of the distance list: the vertex's squared distance from the reference point, its
// slot in the ring being clipped and its outline index.
struct Entry {
  float distance;
  size_t slot;
  uint16_t index;
  SplineVertex vertex;
};

std::string debug_entry(const Entry& e) {
  const auto& p = e.vertex.position;
  // Appended piece by piece: g++ 12 for Windows warns falsely (-Wrestrict) about "(" + string.
  std::string text = "(";
  text += debug_float(e.distance);
  text += ", " + std::to_string(e.index) + ", SplineVertex { position: [";
  text += debug_float(p[0]) + ", " + debug_float(p[1]) + ", " + debug_float(p[2]) + "] })";
  return text;
}

// Ascending distance; entries whose distances cannot be ordered are reported, and a NaN
// distance sorts after every number.
bool nearer(const Entry& a, const Entry& b) {
  if (std::isnan(a.distance) || std::isnan(b.distance)) {
    fmt::print("a: {}, b: {}\n", debug_entry(a), debug_entry(b));
    return !std::isnan(a.distance) && std::isnan(b.distance);
  }
  return a.distance < b.distance;
}

// Ear clipping of one clockwise polygon, given as outline indices in outline order. Appends
// three indices per clipped triangle.
class EarClipper {
 public:
  EarClipper(std::span<const SplineVertex> outline, std::span<const uint16_t> ring)
      : outline_(outline), ring_(ring.begin(), ring.end()), live_(ring.size(), true) {
    // tag_with_distance, index_vertices, sort_by_distance
    list_.reserve(ring_.size());
    for (size_t slot = 0; slot < ring_.size(); ++slot) {
      const SplineVertex& v = outline_[ring_[slot]];
      list_.push_back({distance_of(v), slot, ring_[slot], v});
    }
    std::stable_sort(list_.begin(), list_.end(), nearer);
  }

  void run(std::vector<uint16_t>& indices) {
    // A full round over the live vertices without a clip ends the loop: nothing after it can
    // clip either, since the same candidates meet the same tests again.
    size_t refused_since_clip = 0;
    while (list_.size() >= 3 && collinear_streak_ < list_.size() &&
           refused_since_clip < list_.size()) {
      if (try_clip(indices)) {
        refused_since_clip = 0;
      } else {
        ++refused_since_clip;
        cursor_mode_ = true;
      }
    }
  }

 private:
  size_t before(size_t slot) const {
    do {
      slot = slot == 0 ? ring_.size() - 1 : slot - 1;
    } while (!live_[slot]);
    return slot;
  }
  size_t after(size_t slot) const {
    do {
      slot = slot + 1 == ring_.size() ? 0 : slot + 1;
    } while (!live_[slot]);
    return slot;
  }
  Point at(size_t slot) const { return relative(outline_[ring_[slot]]); }

  // One pass of the loop; false when the candidate is refused (the cursor is then on it).
  bool try_clip(std::vector<uint16_t>& indices) {
    size_t candidate;
    if (!cursor_mode_) {
      candidate = list_.back().slot;
      reference_flag_ = true;
    } else {
      candidate = before(cursor_);
      cursor_mode_ = false;
    }
    cursor_ = candidate;
    const size_t prev = before(candidate);
    const size_t next = after(candidate);

    const Point c = at(candidate), pv = at(prev), nx = at(next);
    const Point u{pv.x - c.x, pv.y - c.y, pv.z - c.z};
    const Point v{nx.x - c.x, nx.y - c.y, nx.z - c.z};
    float cross = u.x * v.y - u.y * v.x;
    if (std::fabs(cross) < kCollinear) cross = 0.0f;
    const float dot = u.x * v.x + u.y * v.y + u.z * v.z;
    const float lengths =
        std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z) * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float angle = std::acos(dot / lengths);

    collinear_streak_ = cross == 0.0f ? collinear_streak_ + 1 : 0;

    if (angle >= kStraightAngle) {
      fmt::print("is_reflex: {}\n", plain_float(cross));
      return false;
    }

    if (reference_flag_ && cross != 0.0f) {
      winding_reference_ = cross;
      reference_flag_ = false;
    } else {
      // Before the first clip or containment failure no class exists; it passes like Zero.
      const SignClass k = sign_class(cross);
      const SignClass w = winding_class_.value_or(SignClass::Zero);
      if (w != SignClass::Zero && k != SignClass::Zero && k != w) return false;
    }

    if (live_count() != 3 && contains_other_vertex(prev, candidate, next, c, pv, nx)) {
      winding_class_ = reference_class();
      return false;
    }

    indices.push_back(ring_[candidate]);
    indices.push_back(ring_[next]);
    indices.push_back(ring_[prev]);
    list_.erase(std::find_if(list_.begin(), list_.end(),
                             [&](const Entry& e) { return e.slot == candidate; }));
    live_[candidate] = false;
    collinear_streak_ = 0;
    winding_class_ = reference_class();
    cursor_mode_ = false;
    return true;
  }

  bool contains_other_vertex(size_t prev, size_t candidate, size_t next, Point c, Point pv,
                             Point nx) const {
    // Every entry but the farthest, which can never lie inside a triangle of other vertices.
    for (size_t e = 0; e + 1 < list_.size(); ++e) {
      const size_t slot = list_[e].slot;
      if (slot == prev || slot == candidate || slot == next) continue;
      const Point q = relative(list_[e].vertex);
      const float d1 = (nx.x - c.x) * (q.y - nx.y) - (nx.y - c.y) * (q.x - nx.x);
      const float d2 = (pv.x - nx.x) * (q.y - pv.y) - (pv.y - nx.y) * (q.x - pv.x);
      const float d3 = (c.x - pv.x) * (q.y - c.y) - (c.y - pv.y) * (q.x - c.x);
      // A NaN counts as not negative.
      const bool g1 = !(d1 < 0), g2 = !(d2 < 0), g3 = !(d3 < 0);
      if ((g1 && g2 && g3) || (!g1 && !g2 && !g3)) return true;
    }
    return false;
  }

  size_t live_count() const { return list_.size(); }
  SignClass reference_class() const {
    return winding_reference_ ? sign_class(*winding_reference_) : SignClass::Zero;
  }

  std::span<const SplineVertex> outline_;
  std::vector<uint16_t> ring_;
  std::vector<bool> live_;
  std::vector<Entry> list_;

  std::optional<float> winding_reference_;
  std::optional<SignClass> winding_class_;
  bool reference_flag_ = false;
  bool cursor_mode_ = false;
  size_t cursor_ = 0;
  size_t collinear_streak_ = 0;
};

double signed_area(const SplineVertex& a, const SplineVertex& b, const SplineVertex& c) {
  const double ax = a.position[0], ay = a.position[1];
  return 0.5 * ((b.position[0] - ax) * (c.position[1] - ay) -
                (b.position[1] - ay) * (c.position[0] - ax));
}

// The largest triangle the clipping loop may clip as a straight line: twice its area is the
// cross product that counts as zero.
constexpr double kSliverArea = kCollinear / 2;

// The triangles cover the polygon when none turns against it (beyond the slivers of nearly
// straight corners) and their signed areas add up to its area. Ear clipping keeps the signed
// sum, so an ear that reached outside the polygon shows as a triangle turning the other way,
// and a loop that stopped early as area left over.
bool tiles_polygon(std::span<const SplineVertex> outline, std::span<const uint16_t> ring,
                   std::span<const uint16_t> triangles) {
  double polygon = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const auto& a = outline[ring[i]].position;
    const auto& b = outline[ring[(i + 1) % ring.size()]].position;
    polygon += 0.5 * (static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1]);
  }
  const double way = polygon < 0 ? -1.0 : 1.0;
  double covered = 0.0;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const double area = way * signed_area(outline[triangles[t]], outline[triangles[t + 1]],
                                          outline[triangles[t + 2]]);
    if (!(area >= -kSliverArea)) return false;
    covered += area;
  }
  return std::fabs(covered - std::fabs(polygon)) <= 1e-6 + 1e-5 * std::fabs(polygon);
}

bool on_bottom(const SplineVertex& v) {
  return v.position[1] == kBottom;
}

// The outline cut where the curve touches the bottom line: the pieces between two touches
// (the first closed by the bottom-left corner, the last by the bottom-right corner) each
// enclose a simple polygon, and together the area under the curve.
std::vector<std::vector<uint16_t>> pieces_between_touches(std::span<const SplineVertex> outline) {
  const auto curve_points = static_cast<uint16_t>(outline.size() - 2);
  const uint16_t bottom_right = curve_points;
  const auto bottom_left = static_cast<uint16_t>(curve_points + 1);
  std::vector<std::vector<uint16_t>> pieces(1);
  for (uint16_t i = 0; i < curve_points; ++i) {
    pieces.back().push_back(i);
    if (on_bottom(outline[i])) pieces.push_back({i});
  }
  // Without a touch the one piece is the whole outline: ..., bottom right, bottom left.
  pieces.back().push_back(bottom_right);
  pieces.front().push_back(bottom_left);
  std::erase_if(pieces, [](const auto& piece) { return piece.size() < 3; });
  return pieces;
}

// Twice the signed area of the triangle in double precision, turned the polygon's way: positive
// for a convex corner b between a and c.
double turn(const SplineVertex& a, const SplineVertex& b, const SplineVertex& c, double way) {
  return way * 2.0 * signed_area(a, b, c);
}

bool same_place(const SplineVertex& a, const SplineVertex& b) {
  return a.position[0] == b.position[0] && a.position[1] == b.position[1];
}

// Ear clipping of a simple polygon in double precision: a vertex on a straight line or a
// zero-width spike goes without a triangle, a convex corner is clipped when no other vertex
// lies in or on its triangle.
void clip_simple_polygon(std::span<const SplineVertex> outline, std::vector<uint16_t> ring,
                         std::vector<uint16_t>& indices) {
  double area = 0.0;
  for (size_t i = 0; i < ring.size(); ++i)
    area += signed_area(outline[ring[0]], outline[ring[i]], outline[ring[(i + 1) % ring.size()]]);
  const double way = area < 0 ? -1.0 : 1.0;
  auto blocked = [&](size_t a, size_t b, size_t c) {
    const SplineVertex &pa = outline[ring[a]], &pb = outline[ring[b]], &pc = outline[ring[c]];
    for (size_t i = 0; i < ring.size(); ++i) {
      if (i == a || i == b || i == c) continue;
      const SplineVertex& q = outline[ring[i]];
      if (same_place(q, pa) || same_place(q, pb) || same_place(q, pc)) continue;
      if (turn(pa, pb, q, way) >= 0 && turn(pb, pc, q, way) >= 0 && turn(pc, pa, q, way) >= 0)
        return true;
    }
    return false;
  };
  size_t i = 0;
  size_t tried = 0;
  while (ring.size() >= 3 && tried < ring.size()) {
    i %= ring.size();
    const size_t a = (i + ring.size() - 1) % ring.size(), c = (i + 1) % ring.size();
    const double corner = turn(outline[ring[a]], outline[ring[i]], outline[ring[c]], way);
    if (corner == 0.0 || (corner > 0.0 && !blocked(a, i, c))) {
      if (corner > 0.0) indices.insert(indices.end(), {ring[i], ring[c], ring[a]});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      // The corners beside the clip changed: look at the one before it first.
      i = i == 0 ? ring.size() - 1 : i - 1;
      tried = 0;
    } else {
      ++i;
      ++tried;
    }
  }
}

bool finite(std::span<const SplineVertex> outline) {
  return std::all_of(outline.begin(), outline.end(), [](const SplineVertex& v) {
    return std::isfinite(v.position[0]) && std::isfinite(v.position[1]) &&
           std::isfinite(v.position[2]);
  });
}

}  // namespace

void close_outline(std::vector<SplineVertex>& curve) {
  if (curve.empty()) return;
  const float last_x = curve.back().position[0];
  curve.push_back({{last_x, kBottom, 0.0f}});
  curve.push_back({{kLeft, kBottom, 0.0f}});
}

void triangulate_outline(std::span<const SplineVertex> outline, std::vector<uint16_t>& indices) {
  if (outline.size() < 3) return;
  std::vector<uint16_t> whole(outline.size());
  for (size_t i = 0; i < whole.size(); ++i)
    whole[i] = static_cast<uint16_t>(i);

  const size_t start = indices.size();
  EarClipper(outline, whole).run(indices);
  // A curve with a non-finite point encloses no area that could be drawn.
  if (!finite(outline)) {
    indices.resize(start);
    return;
  }
  if (tiles_polygon(outline, whole, std::span(indices).subspan(start))) return;

  // The clipping loop's single-precision tests relative to the reference point cannot tell
  // vertices on or next to the bottom line from those above it, and where the curve touches
  // the line the outline touches itself: an ear then reaches over the curve. The pieces
  // between the touches are simple polygons, clipped with exact tests instead.
  indices.resize(start);
  for (auto& piece : pieces_between_touches(outline))
    clip_simple_polygon(outline, std::move(piece), indices);
}

void pad_indices(std::vector<uint16_t>& indices) {
  indices.insert(indices.end(), indices.size() % 4, uint16_t{0});
}

void create_mesh_loop(CreateMeshStage stage) {
  std::vector<SplineVertex> vertices;
  std::vector<uint16_t> indices;
  vertices.reserve(480);
  indices.reserve(1920);
  while (std::optional<Curve> curve = stage.curves.recv()) {
    vertices = std::move(*curve);
    close_outline(vertices);
    triangulate_outline(vertices, indices);
    pad_indices(indices);
    if (stage.result_sender) (void)stage.result_sender->send(MeshData{indices, vertices});
    indices.clear();
    vertices.clear();
  }
  stage.result_sender.reset();
}

}  // namespace velmora
