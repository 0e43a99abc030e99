// The ticks' GPU work held back for their frame: on the queue it still comes first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/loop/tick_work.hpp"

namespace velmora {
namespace {

// Each test gets a headless Vulkan device and three 4-byte buffers: source holds 7, target is what
// the tick writes and the frame reads, and readback can be mapped so the test can see what reached
// target.
class TickWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = gpu::create_headless(gpu::BackendKind::Vulkan);
    // ASSERT_TRUE returns from SetUp and leaves gpu null, which is why TearDown checks it before
    // use.
    ASSERT_TRUE(h) << h.error();
    gpu = std::make_unique<gpu::Headless>(std::move(h.value()));
    const uint32_t seven = 7;
    source = gpu->device.create_buffer_init("source", gpu::buffer_usage::CopySrc, &seven, 4);
    target =
        gpu->device.create_buffer({.label = "target",
                                   .usage = gpu::buffer_usage::CopySrc | gpu::buffer_usage::CopyDst,
                                   .size = 4});
    readback =
        gpu->device.create_buffer({.label = "readback",
                                   .usage = gpu::buffer_usage::CopyDst | gpu::buffer_usage::MapRead,
                                   .size = 4});
  }
  void TearDown() override {
    if (gpu) {
      // Any error the device recorded during the test fails it, so an invalid copy shows up even
      // when the value read back looks right.
      EXPECT_EQ(gpu->device.error_count(), 0u) << gpu->device.last_error();
    }
  }

  // A tick whose work copies 7 into the target.
  gpu::CommandBuffer tick() {
    gpu::CommandEncoder encoder = gpu->device.create_command_encoder();
    encoder.copy_buffer_to_buffer(source, 0, target, 0, 4);
    return encoder.finish();
  }
  // A frame that reads the target.
  gpu::CommandBuffer frame() {
    gpu::CommandEncoder encoder = gpu->device.create_command_encoder();
    encoder.copy_buffer_to_buffer(target, 0, readback, 0, 4);
    return encoder.finish();
  }
  uint32_t read() {
    // A failed map is recorded as a test failure rather than ending the test, and the four bytes
    // are still copied out.
    EXPECT_TRUE(gpu->device.map_buffer(readback, gpu::MapMode::Read, 0, 4));
    uint32_t value = 0;
    std::memcpy(&value, readback.const_mapped_range(0, 4), 4);
    readback.unmap();
    return value;
  }

  std::unique_ptr<gpu::Headless> gpu;
  gpu::Buffer source, target, readback;
};

TEST_F(TickWorkTest, TheFrameSeesWhatTheTicksBeforeItDid) {
  TickWork work;
  // The tick's buffer is only held here, not submitted; empty() being false shows that it is held.
  work.add(tick());
  EXPECT_FALSE(work.empty());
  // The held tick goes onto the queue ahead of the frame, so the frame's copy sees 7; if the frame
  // went first, readback would not hold 7.
  work.submit_with(gpu->queue, frame());
  EXPECT_TRUE(work.empty());
  EXPECT_EQ(read(), 7u);
}

TEST_F(TickWorkTest, AFlushedTickComesBeforeLaterQueueWrites) {
  TickWork work;
  work.add(tick());
  // flush submits the held tick at once, so it comes before the write of 9; if it stayed held
  // until submit_with, its copy would overwrite the 9 and the read would give 7.
  work.flush(gpu->queue);
  EXPECT_TRUE(work.empty());
  const uint32_t nine = 9;
  gpu->queue.write_buffer(target, 0, &nine, 4);  // a value for the layers, after the tick
  work.submit_with(gpu->queue, frame());         // the frame alone
  EXPECT_EQ(read(), 9u);
}

}  // namespace
}  // namespace velmora
