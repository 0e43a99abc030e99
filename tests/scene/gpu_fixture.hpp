#pragma once
// A headless device on the software Vulkan driver shared by a suite, and rendering of layers
// into an offscreen target that is read back.

#include <cmath>
#include <span>

#include <gtest/gtest.h>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "scene/layer.hpp"

namespace velmora::testing {

inline constexpr gpu::Color kClear{0.0, 0.0, 0.0, 0.25};

class GpuSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto headless = gpu::create_headless(gpu::BackendKind::Vulkan);
    ASSERT_TRUE(headless) << headless.error();
    gpu_ = new gpu::Headless(std::move(headless.value()));
  }
  static void TearDownTestSuite() {
    delete gpu_;
    gpu_ = nullptr;
  }
  void TearDown() override {
    EXPECT_EQ(gpu_->device.error_count(), errors_before_) << gpu_->device.last_error();
  }
  void SetUp() override { errors_before_ = gpu_->device.error_count(); }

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
};

// A stored 8-bit channel as a linear value, decoding sRGB where the format is sRGB.
inline double linear_channel(uint8_t byte, gpu::TextureFormat format) {
  const double c = byte / 255.0;
  if (!gpu::is_srgb(format)) return c;
  return c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace velmora::testing
