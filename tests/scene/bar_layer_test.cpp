#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "scene/device_cell.hpp"
#include "scene/layers/cpu_barpoly.hpp"

namespace velmora::testing {
namespace {

// Pixel column or row range whose centres lie inside [lo, hi] in clip space.
struct Span {
  uint32_t first, last;
};
Span covered_columns(float lo, float hi) {
  return {static_cast<uint32_t>(std::ceil((lo + 1) / 2 * kWidth - 0.5f)),
          static_cast<uint32_t>(std::floor((hi + 1) / 2 * kWidth - 0.5f))};
}
Span covered_rows(float lo, float hi) {  // clip y grows upwards, rows downwards
  return {static_cast<uint32_t>(std::ceil((1 - hi) / 2 * kHeight - 0.5f)),
          static_cast<uint32_t>(std::floor((1 - lo) / 2 * kHeight - 0.5f))};
}

class BarLayerTest : public GpuSceneTest<uint32_t> {
 protected:
  gpu::Pixels render_bar(const Bar& bar, gpu::TextureFormat format) {
    const uint32_t samples = param();
    CpuBarPoly bars = CpuBarPoly::build(make_cell(gpu_->device.clone()),
                                        {.sample_count = samples, .format = format}, false);
    bars.bars = {bar};
    const std::array<BarInstance, 1> instances{bar.to_instance()};
    gpu_->queue.write_buffer(bars.instance_buffer, 0, std::span<const BarInstance>(instances));
    std::vector<Layer> layers;
    layers.push_back({Layer::CpuBarPoly{std::move(bars)}});
    return render(layers,
                  gpu::OffscreenTarget::create(gpu_->device, kWidth, kHeight, format, samples));
  }
};

// A bar at (0.3, -0.2) scaled (8, 0.5) spans x 0.3 ± 0.09 and y -0.2 ± 0.28 at clip depth 1,
// in its instance colour with its alpha; the quad's own vertex colour plays no part.
TEST_P(BarLayerTest, CoversItsRectangleInTheInstanceColour) {
  const Bar bar{.position = {0.3f, -0.2f, 0.0f},
                .scale = {8.0f, 0.5f, 1.0f},
                .color = {0.8f, 0.2f, 0.4f, 0.5f}};
  const gpu::Pixels pixels = render_bar(bar, backend().unorm);
  const Span columns = covered_columns(0.21f, 0.39f);
  const Span rows = covered_rows(-0.48f, 0.08f);
  ASSERT_EQ(columns.first, 145u);
  ASSERT_EQ(rows.first, 55u);

  const std::array<uint8_t, 4> bar_colour{204, 51, 102, 128};
  const std::array<uint8_t, 4> clear{0, 0, 0, 64};
  // With four samples the pixels along the border are partly covered and mix the two colours.
  const bool exact_border = param() == 1;
  auto in = [](uint32_t v, Span s) { return v >= s.first && v <= s.last; };
  auto on_border = [](uint32_t v, Span s) { return v == s.first || v == s.last; };
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool inside = in(x, columns) && in(y, rows);
      if (!exact_border && inside && (on_border(x, columns) || on_border(y, rows))) continue;
      ASSERT_EQ(pixels.rgba(x, y), inside ? bar_colour : clear) << x << "," << y;
    }
  }
}

TEST_P(BarLayerTest, ZeroHeightCoversNothing) {
  const Bar flat{.position = {0.0f, 0.0f, 0.0f},
                 .scale = {8.0f, 0.0f, 1.0f},
                 .color = {1.0f, 1.0f, 1.0f, 1.0f}};
  const gpu::Pixels pixels = render_bar(flat, backend().unorm);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      ASSERT_EQ(pixels.rgba(x, y), (std::array<uint8_t, 4>{0, 0, 0, 64})) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SampleCounts, BarLayerTest, on_both_back_ends(::testing::Values(1u, 4u)),
                         case_name<uint32_t>([](uint32_t samples) {
                           return "Samples" + std::to_string(samples);
                         }));

}  // namespace
}  // namespace velmora::testing
