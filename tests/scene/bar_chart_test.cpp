// The bar layers drawn from the statistics window, read back from a 240 x 120 target.
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "gpu_fixture.hpp"
#include "scene/device_cell.hpp"
#include "scene/layers/bar_growth.hpp"
#include "scene/layers/cpu_barpoly.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// A linear colour as the target's format stores it.
Rgba stored(std::array<double, 4> colour, gpu::TextureFormat format) {
  auto encode = [&](double c) {
    if (gpu::is_srgb(format)) c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(c * 255));
  };
  return {encode(colour[0]), encode(colour[1]), encode(colour[2]),
          static_cast<uint8_t>(std::lround(colour[3] * 255))};
}

struct Column {
  uint32_t x;
  uint32_t first_row, last_row;
  Rgba colour;
};

// Exactly the given column ranges are drawn, each in its colour; all else is the clear colour.
void expect_columns(const gpu::Pixels& pixels, std::vector<Column> columns) {
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      Rgba want = kClearBytes;
      for (const Column& c : columns) {
        if (x == c.x && y >= c.first_row && y <= c.last_row) want = c.colour;
      }
      ASSERT_EQ(pixels.rgba(x, y), want) << x << "," << y;
    }
  }
}

class BarChartTest : public GpuSceneTest<Encoding> {
 protected:
  gpu::TextureFormat format() const { return GpuSceneTest::format(param()); }
  Rgba bar_colour() const { return stored({0.0, 0.05, 0.0, 0.5}, format()); }
  Rgba growing_colour() const { return stored({0.1, 0.2, 0.1, 0.5}, format()); }

  // The layer under test, kept in a layer list as the scene keeps it.
  void make(bool threaded) {
    CpuBarPoly built = CpuBarPoly::build(make_cell(gpu_->device.clone()),
                                         {.sample_count = 1, .format = format()}, threaded);
    layers.clear();
    if (threaded) {
      layers.push_back({Layer::CpuBarPoly2{std::move(built)}});
    } else {
      layers.push_back({Layer::CpuBarPoly{std::move(built)}});
    }
  }
  CpuBarPoly& layer() {
    if (auto* k = std::get_if<Layer::CpuBarPoly>(&layers.front().kind)) return k->layer;
    return std::get<Layer::CpuBarPoly2>(layers.front().kind).layer;
  }
  gpu::Pixels draw() const {
    return render(layers, gpu::OffscreenTarget::create(gpu_->device, kWidth, kHeight, format(), 1));
  }

  std::vector<Layer> layers;
};

// Slot 0 (x -0.9 to -0.88875) is pixel column 12; full height (y -0.7 to 0.42) is rows 35-101.
TEST_P(BarChartTest, OneValueIsAHalfWidthBarInColumnTwelveAtFullHeight) {
  make(false);
  FrameStatsHandle stats = make_frame_stats();
  stats->value.push(90.0);
  layer().on_sample(gpu_->queue, stats);
  EXPECT_EQ(stats.use_count(), 1);
  EXPECT_EQ(layer().newest, 90.0);
  EXPECT_EQ(layer().window_max, 90.0);
  expect_columns(draw(), {{12, 35, 101, bar_colour()}});
}

// Slot 1 (x -0.8807 to -0.8582) covers columns 14-16; half height (up to y -0.14) rows 68-101.
TEST_P(BarChartTest, HalfTheMaximumReachesHalfHeight) {
  make(false);
  FrameStatsHandle stats = make_frame_stats();
  stats->value.push(144.0);
  stats->value.push(72.0);
  layer().on_sample(gpu_->queue, stats);
  const Rgba c = bar_colour();
  expect_columns(draw(), {{12, 35, 101, c}, {14, 68, 101, c}, {15, 68, 101, c}, {16, 68, 101, c}});
}

TEST_P(BarChartTest, EmptyWindowDrawsNothingAndNotesNothing) {
  make(false);
  layer().on_sample(gpu_->queue, make_frame_stats());
  EXPECT_TRUE(layer().bars.empty());
  EXPECT_FALSE(layer().newest || layer().window_max);
  expect_columns(draw(), {});
}

// The worker's list is taken on a tick, with the clock given by the test.
class ThreadedBarChartTest : public BarChartTest {
 protected:
  // Waits until the worker has answered every job sent with `stats` (it lets go of the handle
  // after sending), so the next tick finds the list.
  static void await_worker(const FrameStatsHandle& stats) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (stats.use_count() > 1) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the worker never answered";
      std::this_thread::sleep_for(1ms);
    }
  }
  void SetUp() override {
    BarChartTest::SetUp();
    make(true);
  }
  void push(FrameStatsHandle& stats, double value) {
    stats->value.push(value);
    layer().on_sample_threaded(stats);
    await_worker(stats);
  }
  void tick(std::chrono::steady_clock::duration since_start) {
    layer().on_frame(gpu_->queue, start + since_start);
  }

  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TEST_P(ThreadedBarChartTest, NewestBarGrowsOverOneSecondAfterTheListArrives) {
  FrameStatsHandle stats = make_frame_stats();
  push(stats, 100.0);

  tick(0ms);  // the list arrives: taken, nothing uploaded
  EXPECT_EQ(layer().bars.size(), 1u);
  EXPECT_EQ(layer().anim_micros, 0u);
  expect_columns(draw(), {});
  tick(0ms);  // the first animation tick only notes the time
  EXPECT_EQ(layer().last_frame, start);

  tick(500ms);
  EXPECT_EQ(layer().anim_micros, 500'000u);
  EXPECT_EQ(layer().bars.back().scale.y, 0.5f);
  expect_columns(draw(), {{12, 68, 101, growing_colour()}});

  // After a stall of 3 s the bar goes on from the wrapped clock, below its full height.
  tick(3500ms);
  EXPECT_LT(layer().anim_micros, kGrowthMicros);
  EXPECT_LE(layer().bars.back().scale.y, 1.0f);
  expect_columns(draw(), {{12, 68, 101, growing_colour()}});

  // A second value: on its arrival tick the draw already counts two bars while the buffer still
  // holds the last upload, the half-grown first bar.
  push(stats, 50.0);
  tick(3516ms);
  EXPECT_EQ(layer().bars.size(), 2u);
  EXPECT_EQ(layer().anim_micros, 0u);
  expect_columns(draw(), {{12, 68, 101, growing_colour()}});

  // The next tick animates with the time since the last animation tick (two ticks' worth): the
  // first bar in the bar colour at full height, the newest one growing from its foot.
  tick(3532ms);
  EXPECT_EQ(layer().anim_micros, 32'000u);
  const float u = layer().bars.back().scale.y;
  EXPECT_FLOAT_EQ(u, 0.5f * 0.032f);
  const Rgba c = bar_colour();
  const Rgba g = growing_colour();
  expect_columns(draw(),
                 {{12, 35, 101, c}, {14, 101, 101, g}, {15, 101, 101, g}, {16, 101, 101, g}});
}

TEST_P(ThreadedBarChartTest, TicksBeforeTheFirstListUploadNothing) {
  tick(0ms);
  tick(500ms);
  EXPECT_TRUE(layer().bars.empty());
  EXPECT_FALSE(layer().last_frame);
  expect_columns(draw(), {});
}

INSTANTIATE_TEST_SUITE_P(Formats, BarChartTest,
                         on_both_back_ends(::testing::Values(Encoding::Srgb, Encoding::Unorm)),
                         case_name<Encoding>(name_of));
INSTANTIATE_TEST_SUITE_P(Formats, ThreadedBarChartTest,
                         on_both_back_ends(::testing::Values(Encoding::Srgb, Encoding::Unorm)),
                         case_name<Encoding>(name_of));

}  // namespace
}  // namespace velmora::testing
