#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "scene/chart_layers.hpp"
#include "scene/device_cell.hpp"

namespace velmora::testing {
namespace {

// How much of the pixel the grey outline covers, 0 to 1, read from its alpha over the 0.25 of the
// clear colour; checks that the colour is the outline's grey mixed in by that amount.
double outline_coverage(const gpu::Pixels& pixels, uint32_t x, uint32_t y) {
  const auto p = pixels.rgba(x, y);
  const double coverage = (p[3] / 255.0 - 0.25) / 0.75;
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(linear_channel(p[c], pixels.format), 0.25 * coverage, 0.01)
        << "channel " << c << " at " << x << "," << y;
  }
  return coverage;
}

bool is_clear(const gpu::Pixels& pixels, uint32_t x, uint32_t y) {
  return pixels.rgba(x, y) == std::array<uint8_t, 4>{0, 0, 0, 64};
}

using OutlineCase = std::tuple<Encoding, uint32_t>;  // encoding, sample count
class FrameOutlineTest : public GpuSceneTest<OutlineCase> {};

// Corners at clip x = ±0.9 and y = ±0.7 lie on the pixel lines x = 12 and 228, y = 18 and 102
// of a 240 x 120 target. A one-pixel line there lights the pixel on one side of it with one
// sample, and half of each neighbour with four; either way the pair holds one whole pixel of
// grey (0.25, 0.25, 0.25) at alpha 1.
TEST_P(FrameOutlineTest, FourGreyEdgesAroundAClearInside) {
  const auto [encoding, samples] = param();
  const gpu::TextureFormat format = GpuSceneTest::format(encoding);
  const DeviceCell cell = make_cell(gpu_->device.clone());
  const std::vector<Layer> layers = build_layers(
      Chart::Empty, cell, {.sample_count = samples, .format = format}, etw::make_sys_log());
  const auto target = gpu::OffscreenTarget::create(gpu_->device, kWidth, kHeight, format, samples);

  const gpu::Pixels pixels = render(layers, target);
  ASSERT_EQ(pixels.width, kWidth);

  auto pair_coverage = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    return outline_coverage(pixels, x0, y0) + outline_coverage(pixels, x1, y1);
  };
  constexpr double kWhole = 0.02;
  for (uint32_t y : {19u, 60u, 100u}) {
    EXPECT_NEAR(pair_coverage(11, y, 12, y), 1.0, kWhole) << "left edge, row " << y;
    EXPECT_NEAR(pair_coverage(227, y, 228, y), 1.0, kWhole) << "right edge, row " << y;
  }
  for (uint32_t x : {13u, 120u, 226u}) {
    EXPECT_NEAR(pair_coverage(x, 17, x, 18), 1.0, kWhole) << "top edge, column " << x;
    EXPECT_NEAR(pair_coverage(x, 101, x, 102), 1.0, kWhole) << "bottom edge, column " << x;
  }
  // Inside, outside and along both diagonals: the clear colour, untouched.
  for (uint32_t y = 21; y < 99; y += 7) {
    for (uint32_t x = 15; x < 225; x += 9)
      ASSERT_TRUE(is_clear(pixels, x, y)) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{60u, 30u}, {120u, 60u}, {180u, 90u}, {180u, 30u}, {60u, 90u}}) {
    EXPECT_TRUE(is_clear(pixels, x, y)) << "diagonal " << x << "," << y;
  }
  for (auto [x, y] : {std::pair{5u, 60u}, {235u, 60u}, {120u, 5u}, {120u, 115u}}) {
    EXPECT_TRUE(is_clear(pixels, x, y)) << "outside " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndSampleCounts, FrameOutlineTest,
    on_both_back_ends(::testing::Combine(::testing::Values(Encoding::Srgb, Encoding::Unorm),
                                         ::testing::Values(1u, 4u))),
    case_name<OutlineCase>([](const OutlineCase& p) {
      return std::string(name_of(std::get<0>(p))) + "Samples" + std::to_string(std::get<1>(p));
    }));

}  // namespace
}  // namespace velmora::testing
