// The GPU layer on a real (software) GPU: Vulkan on lavapipe and OpenGL ES on EGL without a
// display. Renders offscreen and reads the pixels back.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <link.h>
#endif

#include <cstring>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/staging.hpp"

namespace velmora::gpu {
namespace {

// One parameter row per back end; every TEST_P in the suite runs once for each row that
// INSTANTIATE_TEST_SUITE_P lists.
struct BackendCase {
  // Becomes the suffix of each instantiated test's name through the naming lambda at the end of
  // the file.
  const char* name;
  // The kind handed to create_headless; the Gles row asks for Dx11 because off Windows that kind
  // is served by OpenGL ES.
  BackendKind kind;
  // The back end the adapter must report, checked by AdapterIsTheRequestedBackEnd;
  // EglStaysLoadedAfterTheLastInstance also reads it to decide whether to skip.
  BackendType expected;
  TextureFormat format;  // a format the back end renders to
  // Whether threads other than the creating one may use the device: OpenGL ES binds it to one.
  bool thread_safe;
};

// Each test gets a fresh Headless, and TearDown fails the test if the device recorded any error,
// so even tests that only draw also check that nothing failed validation.
class GpuLayer : public ::testing::TestWithParam<BackendCase> {
 protected:
  // A failed ASSERT here returns before gpu is set, and gtest then skips the test body.
  void SetUp() override {
    auto h = create_headless(GetParam().kind);
    ASSERT_TRUE(h) << h.error();
    gpu = std::make_unique<Headless>(std::move(h.value()));
  }
  // gpu is null when SetUp failed or when a test reset it on purpose, and the error check is
  // skipped in both cases.
  void TearDown() override {
    if (gpu) {
      EXPECT_EQ(gpu->device.error_count(), 0u) << gpu->device.last_error();
    }
  }
  // Records a clear of the target, plus one triangle when a pipeline is given, then submits the
  // work and reads the pixels back. On a failed read it records the failure and returns empty
  // Pixels.
  Pixels draw_and_read(const OffscreenTarget& target, Color clear,
                       const RenderPipeline* pipeline = nullptr, const Buffer* vertices = nullptr) {
    CommandEncoder encoder = gpu->device.create_command_encoder();
    {
      // The pass object lives only in this block, so it is gone before encoder.finish() is called.
      RenderPass pass = encoder.begin_render_pass(target.attachment(clear));
      if (pipeline) {
        pass.set_pipeline(*pipeline);
        if (vertices) pass.set_vertex_buffer(0, *vertices);
        // Three vertices make exactly one triangle; without a pipeline the pass only clears.
        pass.draw(3);
      }
    }
    gpu->queue.submit(encoder.finish());
    auto pixels = target.read_pixels(gpu->device, gpu->queue);
    EXPECT_TRUE(pixels) << pixels.error();
    return pixels ? std::move(pixels.value()) : Pixels{};
  }
  std::unique_ptr<Headless> gpu;
};

TEST_P(GpuLayer, AdapterIsTheRequestedBackEnd) {
  EXPECT_EQ(gpu->info.backend, GetParam().expected);
  // Passes when at least one of the two adapter strings is filled.
  EXPECT_FALSE(gpu->info.description.empty() && gpu->info.device.empty());
}

TEST_P(GpuLayer, DeviceGetsTheRequestedLimitsAndSynchronization) {
  const Limits l = gpu->device.limits();
  const Limits supported = gpu->adapter.limits();
  EXPECT_GE(l.max_texture_dimension_2d, 8192u);
  EXPECT_GE(l.max_bind_groups, 4u);
  EXPECT_GE(l.max_vertex_buffer_array_stride, 2048u);
  // The device requests 8 storage buffers but cannot exceed what the adapter supports, so an
  // adapter reporting 6 passes with 6.
  EXPECT_GE(l.max_storage_buffers_per_shader_stage,
            std::min(8u, supported.max_storage_buffers_per_shader_stage));
  // Alignments are minimums, so the device's must not be coarser than the 256 the defaults
  // request.
  EXPECT_LE(l.min_uniform_buffer_offset_alignment, 256u);
  // A device counts as thread-safe only when the row allows other threads and the adapter offers
  // implicit synchronization.
  EXPECT_EQ(gpu->device.thread_safe(),
            GetParam().thread_safe &&
                gpu->adapter.has_feature(abi::FeatureName::ImplicitDeviceSynchronization));
}

TEST_P(GpuLayer, ClearsAndReadsBack) {
  // With 4 samples the target must be resolved before the read, so both paths are covered.
  for (uint32_t samples : {1u, 4u}) {
    SCOPED_TRACE(samples);
    // A width of 70 makes 280-byte rows, which is not a multiple of 256, so any row padding would
    // show in the size check.
    auto target = OffscreenTarget::create(gpu->device, 70, 3, GetParam().format, samples);
    Pixels p = draw_and_read(target, {0.0, 0.0, 1.0, 0.25});
    // 70 x 3 x 4 = 840 bytes: the padded read-back rows (512 bytes each for 70 pixels) come back
    // packed.
    ASSERT_EQ(p.bytes.size(), 70u * 3u * 4u);
    // The first pixel, the last pixel and one in the middle.
    for (auto [x, y] : {std::pair{0u, 0u}, {69u, 2u}, {35u, 1u}}) {
      // The same channel indices are checked for the BGRA and the RGBA rows, so rgba must return
      // channels in R, G, B, A order.
      const auto c = p.rgba(x, y);
      EXPECT_EQ(c[0], 0);
      EXPECT_EQ(c[1], 0);
      EXPECT_EQ(c[2], 255);
      // 0.25 x 255 = 63.75, so either rounding is accepted.
      EXPECT_NEAR(c[3], 64, 1);
    }
  }
}

// Passes the 2D position straight through and paints red, so the red channel alone shows coverage.
const char* kTriangle = R"(
@vertex fn vs_main(@location(0) p: vec2f) -> @builtin(position) vec4f { return vec4f(p, 0.0, 1.0); }
@fragment fn fs_main() -> @location(0) vec4f { return vec4f(1.0, 0.0, 0.0, 1.0); }
)";

TEST_P(GpuLayer, DrawsATriangleWithMultisampling) {
  // Clip-space corners (-1,-1), (1,-1) and (-1,1). The hypotenuse runs from the image's top-left
  // to its bottom-right, through pixels (i, i).
  const float vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};  // lower-left half
  Buffer vb =
      gpu->device.create_buffer_init("triangle", buffer_usage::Vertex, vertices, sizeof vertices);
  ShaderModule module = gpu->device.create_shader_module(kTriangle, "triangle");
  RenderPipelineDesc d;
  d.module = &module;
  // Stride 8 is two floats per vertex, read as one Float32x2 at location 0.
  d.buffers = {{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}};
  // Must match the 4-sample target created below.
  d.sample_count = 4;
  d.targets = {{GetParam().format}};
  RenderPipeline pipeline = gpu->device.create_render_pipeline(d);
  auto target = OffscreenTarget::create(gpu->device, 32, 32, GetParam().format, 4);
  Pixels p = draw_and_read(target, {0, 0, 0, 1}, &pipeline, &vb);
  EXPECT_EQ(p.rgba(2, 29)[0], 255);  // inside, near the lower-left corner (rows go down)
  EXPECT_EQ(p.rgba(29, 2)[0], 0);    // outside
  // A pixel on the diagonal is only partly covered, so after resolving it lands strictly between 0
  // and 255.
  int partial = 0;                   // the diagonal edge is resolved from 4 samples
  for (uint32_t i = 0; i < 32; ++i) {
    const uint8_t r = p.rgba(i, i)[0];
    if (r > 0 && r < 255) ++partial;
  }
  EXPECT_GT(partial, 0);
}

TEST_P(GpuLayer, ComputeWritesAStorageBuffer) {
  const char* wgsl = R"(
@group(0) @binding(0) var<storage, read> input: array<f32>;
@group(0) @binding(1) var<storage, read_write> output: array<f32>;
@compute @workgroup_size(64) fn main(@builtin(global_invocation_id) id: vec3u) {
  if (id.x < arrayLength(&input)) { output[id.x] = input[id.x] * 2.0 + 1.0; }
}
)";
  // 100 floats 0..99, 400 bytes.
  std::vector<float> values(100);
  std::iota(values.begin(), values.end(), 0.0f);
  const uint64_t size = values.size() * sizeof(float);
  Buffer input =
      gpu->device.create_buffer_init("input", buffer_usage::Storage, values.data(), size);
  Buffer output =
      gpu->device.create_buffer({"output", buffer_usage::Storage | buffer_usage::CopySrc, size});
  // Only a buffer with MapRead can be read on the CPU, so the results are copied here from the
  // storage buffer.
  Buffer readback =
      gpu->device.create_buffer({"readback", buffer_usage::MapRead | buffer_usage::CopyDst, size});
  // The binding numbers must match the shader's @binding(0) and @binding(1), with read-only and
  // read-write matching the var declarations.
  const BindGroupLayoutEntry entries[] = {
      {0, shader_stage::Compute, BindingKind::ReadOnlyStorageBuffer},
      {1, shader_stage::Compute, BindingKind::StorageBuffer}};
  BindGroupLayout layout = gpu->device.create_bind_group_layout(entries);
  const BindGroupEntry bindings[] = {{0, &input}, {1, &output}};
  BindGroup group = gpu->device.create_bind_group(layout, bindings);
  ShaderModule module = gpu->device.create_shader_module(wgsl);
  ComputePipeline pipeline = gpu->device.create_compute_pipeline({{}, {&layout}, &module, "main"});

  CommandEncoder encoder = gpu->device.create_command_encoder();
  {
    ComputePass pass = encoder.begin_compute_pass();
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    // 2 x 64 = 128 invocations cover the 100 elements; the shader's arrayLength guard makes the
    // last 28 do nothing.
    pass.dispatch_workgroups(2);
  }
  // Recorded after the compute pass block closes, so the copy sees the shader's writes.
  encoder.copy_buffer_to_buffer(output, 0, readback, 0, size);
  gpu->queue.submit(encoder.finish());
  ASSERT_TRUE(gpu->device.map_buffer(readback, MapMode::Read, 0, size));
  const auto* out = static_cast<const float*>(readback.const_mapped_range(0, size));
  for (size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(out[i], values[i] * 2.0f + 1.0f) << i;
  readback.unmap();
}

// Frames of uploads through the belt: the bytes arrive, and chunks are reused once recalled.
TEST_P(GpuLayer, StagingBeltUploadsAndReusesChunks) {
  // Holds the three 1024-byte writes (0..3071) and the 5128-byte write (3072..8199).
  constexpr uint64_t kSize = 9216;
  Buffer target =
      gpu->device.create_buffer({"target", buffer_usage::CopyDst | buffer_usage::CopySrc, kSize});
  Buffer readback =
      gpu->device.create_buffer({"readback", buffer_usage::MapRead | buffer_usage::CopyDst, kSize});
  // One belt for all frames, so chunks made in frame 0 can be reused later.
  StagingBelt belt;
  size_t chunks_after_first_frame = 0;
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    CommandEncoder encoder = gpu->device.create_command_encoder();
    // Three small writes share a chunk; one larger than a chunk gets its own.
    for (uint64_t offset : {0u, 1024u, 2048u}) {
      auto bytes = belt.write_buffer(encoder, target, offset, 1024, gpu->device);
      ASSERT_EQ(bytes.size(), 1024u);
      // For example, frame 2 fills the three writes with 32, 33 and 34. Values change every frame,
      // so a reused chunk that still held last frame's bytes would fail the checks.
      std::memset(bytes.data(), frame * 16 + static_cast<int>(offset / 1024), bytes.size());
    }
    auto big = belt.write_buffer(encoder, target, 3072, 5120 + 8, gpu->device);
    std::memset(big.data(), 0xEE - frame, big.size());
    encoder.copy_buffer_to_buffer(target, 0, readback, 0, kSize);
    // finish comes before submit and recall after it: the belt's chunks must be closed before the
    // GPU reads them, and they are reclaimed only once the work is submitted.
    belt.finish();
    gpu->queue.submit(encoder.finish());
    belt.recall();

    ASSERT_TRUE(gpu->device.map_buffer(readback, MapMode::Read, 0, kSize));
    const auto* got = static_cast<const uint8_t*>(readback.const_mapped_range(0, kSize));
    EXPECT_EQ(got[0], frame * 16);
    // Byte 1500 lies in the second write and byte 3071 is the last of the third.
    EXPECT_EQ(got[1500], frame * 16 + 1);
    EXPECT_EQ(got[3071], frame * 16 + 2);
    EXPECT_EQ(got[3072], 0xEE - frame);
    // 3072 + 5127 is the last byte of the large write.
    EXPECT_EQ(got[3072 + 5127], 0xEE - frame);
    readback.unmap();

    // Waits for the GPU to go idle before the chunk count is compared.
    gpu->device.wait_idle();
    if (frame == 0) chunks_after_first_frame = belt.chunk_count();
    EXPECT_EQ(belt.chunk_count(), chunks_after_first_frame);  // reused, not grown
  }
  // One chunk shared by the small writes plus one for the large write.
  EXPECT_EQ(chunks_after_first_frame, 2u);
}

// Several builder threads creating pipelines and buffers on one device at once; each thread's
// last pipeline then draws the triangle from its last buffer, filled and drawn on this thread.
TEST_P(GpuLayer, PipelinesCanBeBuiltFromSeveralThreads) {
  // Off the creating thread a non-thread-safe device cannot be used, so the test is skipped rather
  // than failed.
  if (!gpu->device.thread_safe()) GTEST_SKIP() << "the device belongs to its creating thread";
  const float vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};  // lower-left half
  struct Built {
    RenderPipeline pipeline;
    Buffer buffer;
  };
  // Each call writes only its own Built. Every iteration replaces the previous pipeline and
  // buffer, so a thread ends holding its tenth pair.
  auto build = [&](Built& out) {
    for (int i = 0; i < 10; ++i) {
      ShaderModule module = gpu->device.create_shader_module(kTriangle);
      RenderPipelineDesc d;
      d.module = &module;
      d.buffers = {{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}};
      d.sample_count = 4;
      d.targets = {{GetParam().format}};
      out.pipeline = gpu->device.create_render_pipeline(d);
      // CopyDst lets the main thread fill the buffer later through queue.write_buffer.
      out.buffer = gpu->device.create_buffer(
          {"triangle", buffer_usage::Vertex | buffer_usage::CopyDst, sizeof vertices});
      EXPECT_TRUE(out.pipeline && out.buffer);
    }
  };
  std::vector<Built> built(3);
  std::vector<std::thread> threads;
  // std::ref makes the thread write into the vector's element; std::thread would otherwise copy
  // the argument.
  for (Built& out : built)
    threads.emplace_back(build, std::ref(out));
  // All builders must finish before their objects are read below.
  for (auto& t : threads)
    t.join();
  for (const Built& b : built) {
    gpu->queue.write_buffer(b.buffer, 0, vertices, sizeof vertices);
    auto target = OffscreenTarget::create(gpu->device, 32, 32, GetParam().format, 4);
    Pixels p = draw_and_read(target, {0, 0, 0, 1}, &b.pipeline, &b.buffer);
    EXPECT_EQ(p.rgba(2, 29)[0], 255);
    EXPECT_EQ(p.rgba(29, 2)[0], 0);
  }
}

#ifndef _WIN32
// Walks the process's loaded shared objects to see whether an EGL library is mapped.
bool egl_is_mapped() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // Matches any loaded path containing "/libEGL".
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/libEGL"))
          *static_cast<bool*>(out) = true;
        // Returning 0 lets dl_iterate_phdr go on to the next object.
        return 0;
      },
      &found);
  return found;
}

// The library unloads EGL with its last instance, while threads that called into EGL may still
// end later and run its thread-exit code: on OpenGL ES, EGL stays.
TEST_P(GpuLayer, EglStaysLoadedAfterTheLastInstance) {
  if (GetParam().expected != BackendType::OpenGLES) GTEST_SKIP() << "no EGL on this back end";
  ASSERT_TRUE(egl_is_mapped());
  // Destroys the Headless and its instance while the process keeps running; TearDown then skips
  // its check because gpu is null.
  gpu.reset();
  EXPECT_TRUE(egl_is_mapped());
}
#endif

// The empty prefix leaves tests named like GpuLayer.ClearsAndReadsBack/Vulkan.
INSTANTIATE_TEST_SUITE_P(
    , GpuLayer,
    ::testing::Values(BackendCase{"Vulkan", BackendKind::Vulkan, BackendType::Vulkan,
                                  TextureFormat::BGRA8UnormSrgb, true},
                      BackendCase{"Gles", BackendKind::Dx11, BackendType::OpenGLES,
                                  TextureFormat::RGBA8UnormSrgb, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::gpu
