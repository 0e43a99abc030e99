#pragma once
// The toolkit's GPU tests: a software GPU of the case's back end for each test, and a draw of the
// user interface over a cleared offscreen frame, read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/staging.hpp"
#include "platform/ui/renderer.hpp"

namespace velmora::testing_support {

struct GpuCase {
  const char* name;
  gpu::BackendKind backend;
  gpu::TextureFormat format;
};

class UiGpuTest : public ::testing::TestWithParam<GpuCase> {
 protected:
  void SetUp() override {
    auto h = gpu::create_headless(GetParam().backend);
    ASSERT_TRUE(h) << h.error();
    gpu_ = std::make_unique<gpu::Headless>(std::move(h.value()));
  }
  void TearDown() override {
    if (gpu_) {
      EXPECT_EQ(gpu_->device.error_count(), 0U) << gpu_->device.last_error();
    }
  }

  // Clears `target` to `clear`, draws `primitive` over it with `renderer` and reads it back;
  // what the draw made of the pointer goes to `cursor` where one is given.
  gpu::Pixels draw(ui::Renderer& renderer, const gpu::OffscreenTarget& target,
                   const ui::Viewport& viewport, gpu::Color clear, const ui::Primitive& primitive,
                   const std::vector<std::string>& overlay = {},
                   ui::MouseInteraction* cursor = nullptr) {
    const gpu::Device& device = gpu_->device;
    gpu::StagingBelt belt;
    gpu::CommandEncoder encoder = device.create_command_encoder();
    encoder.begin_render_pass(target.attachment(clear)).end();
    const auto interaction =
        renderer.draw(device, encoder, target.view, belt, viewport, primitive, overlay);
    if (cursor != nullptr) *cursor = interaction;
    belt.finish();
    gpu_->queue.submit(encoder.finish());
    belt.recall();
    auto pixels = target.read_pixels(device, gpu_->queue);
    EXPECT_TRUE(pixels) << pixels.error();
    if (!pixels) return {};
    return std::move(pixels.value());
  }

  std::unique_ptr<gpu::Headless> gpu_;
};

}  // namespace velmora::testing_support
