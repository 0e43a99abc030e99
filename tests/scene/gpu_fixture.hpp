#pragma once
// Headless devices on both software back ends (Vulkan on lavapipe, OpenGL ES on Mesa's EGL)
// shared by a suite, and rendering of layers into an offscreen target that is read back.
//
// A suite derives from GpuSceneTest<P> and runs once per back end and value of P; the back end's
// name leads each case's name ("Vulkan", "Gles_Samples4"), so that ctest runs the back ends apart
// (`--gtest_filter=*/Vulkan*`, `*/Gles*`) with the environment each needs.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "scene/frame_stats.hpp"
#include "scene/layer.hpp"

namespace velmora::testing {

inline constexpr gpu::Color kClear{0.0, 0.0, 0.0, 0.25};

// The chart's size in pixels, and colours as a frame's bytes read back: the clear above, and a
// polyline's core drawn over it.
inline constexpr uint32_t kWidth = 240;
inline constexpr uint32_t kHeight = 120;
using Rgba = std::array<uint8_t, 4>;
inline constexpr Rgba kClearBytes{0, 0, 0, 64};
inline constexpr Rgba kCore{26, 51, 26, 128};

// Frame statistics holding these values, oldest first.
inline FrameStatsHandle stats_of(const std::vector<double>& values) {
  FrameStatsHandle stats = make_frame_stats();
  for (double v : values)
    stats->value.push(v);
  return stats;
}

// A back end with the colour formats it renders to (OpenGL ES has no BGRA formats).
struct SceneBackend {
  const char* name;
  gpu::BackendKind kind;
  gpu::TextureFormat unorm;
  gpu::TextureFormat srgb;
};
inline constexpr std::array<SceneBackend, 2> kSceneBackends{{
    {"Vulkan", gpu::BackendKind::Vulkan, gpu::TextureFormat::BGRA8Unorm,
     gpu::TextureFormat::BGRA8UnormSrgb},
    {"Gles", gpu::BackendKind::Dx11, gpu::TextureFormat::RGBA8Unorm,
     gpu::TextureFormat::RGBA8UnormSrgb},
}};

// The parameter of a suite that has none besides the back end.
struct NoParam {};

// Whether a target stores its colours linearly or sRGB-encoded.
enum class Encoding { Unorm, Srgb };
inline const char* name_of(Encoding encoding) {
  return encoding == Encoding::Srgb ? "Srgb" : "Unorm";
}

template <class P = NoParam>
class GpuSceneTest : public ::testing::TestWithParam<std::tuple<SceneBackend, P>> {
 protected:
  static void TearDownTestSuite() {
    for (auto& device : devices_)
      device.reset();
    gpu_ = nullptr;
  }
  void SetUp() override {
    gpu_ = nullptr;
    std::unique_ptr<gpu::Headless>& device = devices_[backend_index()];
    if (!device) {
      auto headless = gpu::create_headless(backend().kind);
      ASSERT_TRUE(headless) << headless.error();
      device = std::make_unique<gpu::Headless>(std::move(headless.value()));
    }
    gpu_ = device.get();
    errors_before_ = gpu_->device.error_count();
  }
  void TearDown() override {
    if (gpu_) {
      EXPECT_EQ(gpu_->device.error_count(), errors_before_) << gpu_->device.last_error();
    }
  }

  const SceneBackend& backend() const { return std::get<0>(this->GetParam()); }
  const P& param() const { return std::get<1>(this->GetParam()); }
  gpu::TextureFormat format(Encoding encoding) const {
    return encoding == Encoding::Srgb ? backend().srgb : backend().unorm;
  }

  // Clears the target to kClear, draws the layers in order and reads the result back.
  static gpu::Pixels render(std::span<const Layer> layers, const gpu::OffscreenTarget& target) {
    gpu::CommandEncoder encoder = gpu_->device.create_command_encoder();
    {
      gpu::RenderPass pass = encoder.begin_render_pass(target.attachment(kClear));
      for (const Layer& layer : layers)
        layer.draw(pass);
      pass.end();
    }
    gpu_->queue.submit(encoder.finish());
    auto pixels = target.read_pixels(gpu_->device, gpu_->queue);
    EXPECT_TRUE(pixels) << pixels.error();
    return pixels ? std::move(pixels.value()) : gpu::Pixels{};
  }

  static inline gpu::Headless* gpu_ = nullptr;
  uint64_t errors_before_ = 0;

 private:
  size_t backend_index() const { return backend().kind == gpu::BackendKind::Vulkan ? 0 : 1; }

  static inline std::array<std::unique_ptr<gpu::Headless>, 2> devices_;
};

// Every back end with every value of `params` (a ::testing::Values(...)).
template <class Generator>
auto on_both_back_ends(Generator params) {
  return ::testing::Combine(::testing::ValuesIn(kSceneBackends), params);
}
inline auto on_both_back_ends() {
  return on_both_back_ends(::testing::Values(NoParam{}));
}

// Names a case "<back end>" or "<back end>_<name_of(value)>".
template <class P, class F>
auto case_name(F name_of) {
  return [name_of](const ::testing::TestParamInfo<std::tuple<SceneBackend, P>>& info) {
    std::string name = std::get<0>(info.param).name;
    if constexpr (!std::is_same_v<P, NoParam>)
      name += "_" + std::string(name_of(std::get<1>(info.param)));
    return name;
  };
}
inline auto case_name() {
  return case_name<NoParam>([](NoParam) { return ""; });
}

// A stored 8-bit channel as a linear value, decoding sRGB where the format is sRGB.
inline double linear_channel(uint8_t byte, gpu::TextureFormat format) {
  const double c = byte / 255.0;
  if (!gpu::is_srgb(format)) return c;
  return c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace velmora::testing
