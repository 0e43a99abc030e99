#include "scene/layers/mesh_triangulation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "mesh_fixture.hpp"

namespace velmora {
namespace {

using testing::outline_of;

std::vector<uint16_t> triangles_of(std::span<const SplineVertex> outline) {
  std::vector<uint16_t> indices;
  triangulate_outline(outline, indices);
  return indices;
}

TEST(MeshTriangulation, TheOutlineEndsWithTheTwoBottomCorners) {
  const auto outline = outline_of(std::vector<double>{30, 60, 45});
  ASSERT_EQ(outline.size(), 18u);
  EXPECT_EQ(outline[16], (SplineVertex{{outline[15].position[0], -0.7f, 0.0f}}));
  EXPECT_EQ(outline[17], (SplineVertex{{-0.9f, -0.7f, 0.0f}}));
}

TEST(MeshTriangulation, EqualValuesClipTheBottomCornersFirst) {
  const auto two = outline_of(std::vector<double>{60, 60});
  EXPECT_EQ(two.size(), 10u);
  std::vector<uint16_t> indices = triangles_of(two);
  EXPECT_EQ(indices, (std::vector<uint16_t>{8, 9, 7, 9, 0, 7}));
  pad_indices(indices);
  EXPECT_EQ(indices, (std::vector<uint16_t>{8, 9, 7, 9, 0, 7, 0, 0}));

  const auto three = outline_of(std::vector<double>{60, 60, 60});
  EXPECT_EQ(triangles_of(three), (std::vector<uint16_t>{16, 17, 15, 17, 0, 15}));
}

// Not the smallest padding to a multiple of 4: 27 indices become 30, not 28. Every padded count
// is even, so the 16-bit indices fill whole 4-byte words.
TEST(MeshTriangulation, PaddingAppendsTheCountModFourZeros) {
  for (auto [count, padded] :
       {std::pair{24u, 24u}, {27u, 30u}, {30u, 32u}, {9u, 10u}, {3u, 6u}, {0u, 0u}}) {
    std::vector<uint16_t> indices(count, 5);
    pad_indices(indices);
    std::vector<uint16_t> expected(count, 5);
    expected.resize(padded, 0);
    EXPECT_EQ(indices, expected) << count;
  }
}

// Signed areas in double precision: negative for the outline's clockwise turn.
double signed_area(std::span<const SplineVertex> points) {
  double area = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& a = points[i].position;
    const auto& b = points[(i + 1) % points.size()].position;
    area += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
  }
  return area / 2;
}

struct Coverage {
  double triangle_area = 0;     // signed, turned the outline's way
  double largest_inverted = 0;  // the largest triangle turning against the outline
  int pixels_outside = 0;       // filled, but not under the curve
  int pixels_missed = 0;        // under the curve, but not filled
};

constexpr int kWidth = 240, kHeight = 120;

double pixel_x(int px) {
  return (px + 0.5) / (kWidth / 2.0) - 1.0;
}
double pixel_y(int py) {
  return 1.0 - (py + 0.5) / (kHeight / 2.0);
}

// Pixel centres inside the outline, row by row with the even-odd rule.
std::vector<bool> pixels_under(std::span<const SplineVertex> outline) {
  std::vector<bool> under(kWidth * kHeight, false);
  for (int py = 0; py < kHeight; ++py) {
    const double y = pixel_y(py);
    std::vector<double> crossings;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
      const double xi = outline[i].position[0], yi = outline[i].position[1];
      const double xj = outline[j].position[0], yj = outline[j].position[1];
      if ((yi > y) != (yj > y)) crossings.push_back((xj - xi) * (y - yi) / (yj - yi) + xi);
    }
    for (int px = 0; px < kWidth; ++px) {
      const double x = pixel_x(px);
      const auto left =
          std::count_if(crossings.begin(), crossings.end(), [&](double c) { return x < c; });
      under[py * kWidth + px] = left % 2 == 1;
    }
  }
  return under;
}

double edge(const SplineVertex& a, const SplineVertex& b, double x, double y) {
  const double ax = a.position[0], ay = a.position[1], bx = b.position[0], by = b.position[1];
  return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
}

// Distance in pixels of a 240 x 120 target from the point to the outline.
double pixels_from_outline(std::span<const SplineVertex> outline, double x, double y) {
  double nearest = 1e9;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& a = outline[i].position;
    const auto& b = outline[(i + 1) % outline.size()].position;
    const double ax = a[0] * 120.0, ay = a[1] * 60.0, bx = b[0] * 120.0, by = b[1] * 60.0;
    const double px = x * 120.0, py = y * 60.0, dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    const double t =
        length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
  }
  return nearest;
}

// Pixel centres of a 240 x 120 target as the rasteriser samples them, against the outline. A
// centre on a triangle's edge counts as filled when looking for gaps and as empty when looking
// for spill; one closer to the outline than a twentieth of a pixel counts either way.
Coverage coverage_of(std::span<const SplineVertex> outline, std::span<const uint16_t> indices) {
  Coverage result;
  const double way = signed_area(outline) < 0 ? -1.0 : 1.0;
  std::vector<bool> inside(kWidth * kHeight, false), touched(kWidth * kHeight, false);
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const std::array triangle{outline[indices[t]], outline[indices[t + 1]],
                              outline[indices[t + 2]]};
    const double area = way * signed_area(triangle);
    result.triangle_area += area;
    result.largest_inverted = std::max(result.largest_inverted, -area);
    double left = 2, right = -2, bottom = 2, top = -2;
    for (const auto& v : triangle) {
      left = std::min<double>(left, v.position[0]);
      right = std::max<double>(right, v.position[0]);
      bottom = std::min<double>(bottom, v.position[1]);
      top = std::max<double>(top, v.position[1]);
    }
    const int x0 = std::max(0, static_cast<int>((left + 1.0) * kWidth / 2) - 1);
    const int x1 = std::min(kWidth - 1, static_cast<int>((right + 1.0) * kWidth / 2) + 1);
    const int y0 = std::max(0, static_cast<int>((1.0 - top) * kHeight / 2) - 1);
    const int y1 = std::min(kHeight - 1, static_cast<int>((1.0 - bottom) * kHeight / 2) + 1);
    for (int py = y0; py <= y1; ++py) {
      for (int px = x0; px <= x1; ++px) {
        const double x = pixel_x(px), y = pixel_y(py);
        const double e1 = edge(triangle[0], triangle[1], x, y);
        const double e2 = edge(triangle[1], triangle[2], x, y);
        const double e3 = edge(triangle[2], triangle[0], x, y);
        if ((e1 > 0 && e2 > 0 && e3 > 0) || (e1 < 0 && e2 < 0 && e3 < 0))
          inside[py * kWidth + px] = true;
        // Rounding can put a centre on a shared edge just outside both triangles.
        constexpr double kOnEdge = 1e-12;
        if (area != 0 && ((e1 >= -kOnEdge && e2 >= -kOnEdge && e3 >= -kOnEdge) ||
                          (e1 <= kOnEdge && e2 <= kOnEdge && e3 <= kOnEdge)))
          touched[py * kWidth + px] = true;
      }
    }
  }
  const std::vector<bool> under = pixels_under(outline);
  for (int py = 0; py < kHeight; ++py) {
    for (int px = 0; px < kWidth; ++px) {
      const size_t i = py * kWidth + px;
      const bool spill = inside[i] && !under[i], gap = under[i] && !touched[i];
      if (!spill && !gap) continue;
      if (pixels_from_outline(outline, pixel_x(px), pixel_y(py)) < 0.05) continue;
      result.pixels_outside += spill;
      result.pixels_missed += gap;
    }
  }
  return result;
}

void expect_covers_exactly_the_area_under_the_curve(std::span<const double> samples) {
  const auto outline = outline_of(samples);
  // The clipping loop reports straight angles on the console.
  ::testing::internal::CaptureStdout();
  const auto indices = triangles_of(outline);
  (void)::testing::internal::GetCapturedStdout();
  const Coverage coverage = coverage_of(outline, indices);
  const double area = std::fabs(signed_area(outline));
  EXPECT_NEAR(coverage.triangle_area, area, 1e-6 + 1e-5 * area);
  // Nearly straight corners are clipped as straight: their slivers may turn either way.
  EXPECT_LE(coverage.largest_inverted, 0.000005);
  EXPECT_EQ(coverage.pixels_outside, 0);
  EXPECT_EQ(coverage.pixels_missed, 0);
}

TEST(MeshTriangulation, TwoUnequalValuesAreCoveredWhole) {
  expect_covers_exactly_the_area_under_the_curve(std::vector<double>{30, 60});
  expect_covers_exactly_the_area_under_the_curve(std::vector<double>{60, 30});
}

TEST(MeshTriangulation, CurvePointsOnTheBottomLineLeaveTheAreaAboveThemEmpty) {
  std::vector<double> dip(60, 0.0);
  dip.front() = dip.back() = 60;
  expect_covers_exactly_the_area_under_the_curve(dip);
  expect_covers_exactly_the_area_under_the_curve(std::vector<double>{60, 0, 0, 0, 0});
  expect_covers_exactly_the_area_under_the_curve(std::vector<double>{0, 0, 0, 0, 60});
  expect_covers_exactly_the_area_under_the_curve(std::vector<double>{60, 0, 60, 0, 60, 0});
}

TEST(MeshTriangulation, AllZerosAndNonFiniteValuesEndWithNothingDrawn) {
  EXPECT_EQ(coverage_of(outline_of(std::vector<double>(60, 0.0)),
                        triangles_of(outline_of(std::vector<double>(60, 0.0))))
                .triangle_area,
            0.0);
  ::testing::internal::CaptureStdout();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(triangles_of(outline_of(std::vector<double>{60, nan, 30, 45})).empty());
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("a: (NaN, "), std::string::npos) << console;
}

// The sanitizer builds run a tenth of the windows: the code is single-threaded and the normal
// build covers them all.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kRandomWindows = 300;
#else
constexpr int kRandomWindows = 3000;
#endif

TEST(MeshTriangulation, RandomWindowsAreCoveredExactlyAndTheLoopEnds) {
  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> rate(0.0, 240.0);
  std::uniform_int_distribution<int> length(2, 60), shape(0, 4);
  for (int round = 0; round < kRandomWindows; ++round) {
    std::vector<double> samples(static_cast<size_t>(length(random)));
    const int kind = shape(random);
    for (double& v : samples) {
      v = rate(random);
      if (kind == 1 && rate(random) < 120) v = 0;                 // runs of zeros
      if (kind == 2 && rate(random) < 40) v = rate(random) / 50;  // deep undershoots
      if (kind == 3) v = 60 + std::round(rate(random) / 60);      // nearly flat
    }
    SCOPED_TRACE(::testing::Message()
                 << "round " << round << ": " << ::testing::PrintToString(samples));
    expect_covers_exactly_the_area_under_the_curve(samples);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace velmora
