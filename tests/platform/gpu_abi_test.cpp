// Checks our declarations of the GPU library's interface against the binary: record sizes the
// library writes, enumeration values as it interprets them, and callback user data. Runs before
// every other GPU test (ctest fixture gpu_abi); a failure here means the other results mean
// nothing.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"

namespace velmora::gpu {
namespace {

static_assert(sizeof(abi::AdapterInfo) == 96);
static_assert(sizeof(abi::Limits) == 152);
static_assert(sizeof(abi::StringView) == 16);

class GpuAbi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto h = create_headless(BackendKind::Vulkan);
    ASSERT_TRUE(h) << h.error();
    gpu_ = new Headless(std::move(h.value()));
  }
  static void TearDownTestSuite() {
    delete gpu_;
    gpu_ = nullptr;
  }
  static Headless* gpu_;
};
Headless* GpuAbi::gpu_ = nullptr;

TEST(GpuLibrary, LoadsEveryEntryPoint) {
  auto loaded = load_library();
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_NE(api().CreateInstance, nullptr);
  EXPECT_NE(api().SurfaceRelease, nullptr);
}

// The library must write exactly the record we declared: nothing beyond its end.
TEST_F(GpuAbi, RecordsTheLibraryWritesHaveOurSize) {
  constexpr uint8_t kGuard = 0xA5;
  {
    std::vector<uint8_t> bytes(sizeof(abi::AdapterInfo) + 64, kGuard);
    std::memset(bytes.data(), 0, sizeof(abi::AdapterInfo));
    auto* info = reinterpret_cast<abi::AdapterInfo*>(bytes.data());
    ASSERT_EQ(api().AdapterGetInfo(gpu_->adapter.raw(), info), abi::Status::Success);
    EXPECT_EQ(info->backend_type, BackendType::Vulkan);
    EXPECT_EQ(info->adapter_type, AdapterType::Cpu);  // lavapipe
    EXPECT_GT(info->device.length, 0u);
    for (size_t i = sizeof(abi::AdapterInfo); i < bytes.size(); ++i)
      ASSERT_EQ(bytes[i], kGuard);
    api().AdapterInfoFreeMembers(*info);
  }
  {
    std::vector<uint8_t> bytes(sizeof(abi::Limits) + 64, kGuard);
    std::memset(bytes.data(), 0, sizeof(abi::Limits));
    auto* limits = reinterpret_cast<abi::Limits*>(bytes.data());
    ASSERT_EQ(api().AdapterGetLimits(gpu_->adapter.raw(), limits), abi::Status::Success);
    for (size_t i = sizeof(abi::Limits); i < bytes.size(); ++i)
      ASSERT_EQ(bytes[i], kGuard);
    // Fields on both sides of the 64-bit members land where WebGPU's minimums say they must.
    EXPECT_GE(limits->max_texture_dimension_2d, 8192u);
    EXPECT_GE(limits->max_storage_buffer_binding_size, 134217728u);
    EXPECT_EQ(limits->min_uniform_buffer_offset_alignment &
                  (limits->min_uniform_buffer_offset_alignment - 1),
              0u);
    EXPECT_GE(limits->max_vertex_buffers, 8u);
    EXPECT_GE(limits->max_buffer_size, 268435456u);
    EXPECT_GE(limits->max_compute_workgroup_size_x, 256u);
    EXPECT_GE(limits->max_compute_workgroups_per_dimension, 65535u);
  }
}

// Texture format values, read back through what the library does with them: the clear colour
// (1, 0.5, 0, 1) is stored in the format's byte order, sRGB-encoded for the sRGB formats.
TEST_F(GpuAbi, TextureFormatValuesMeanWhatWeThink) {
  struct Case {
    TextureFormat format;
    std::array<uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {TextureFormat::RGBA8Unorm, {255, 128, 0, 255}},
      {TextureFormat::RGBA8UnormSrgb, {255, 188, 0, 255}},
      {TextureFormat::BGRA8Unorm, {0, 128, 255, 255}},
      {TextureFormat::BGRA8UnormSrgb, {0, 188, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.format));
    auto target = OffscreenTarget::create(gpu_->device, 4, 4, c.format);
    CommandEncoder encoder = gpu_->device.create_command_encoder();
    encoder.begin_render_pass(target.attachment({1.0, 0.5, 0.0, 1.0})).end();
    gpu_->queue.submit(encoder.finish());
    auto pixels = target.read_pixels(gpu_->device, gpu_->queue);
    ASSERT_TRUE(pixels) << pixels.error();
    std::array<uint8_t, 4> first{};
    std::memcpy(first.data(), pixels.value().bytes.data(), 4);
    EXPECT_NEAR(first[0], c.bytes[0], 1);
    EXPECT_NEAR(first[1], c.bytes[1], 1);
    EXPECT_NEAR(first[2], c.bytes[2], 1);
    EXPECT_EQ(first[3], c.bytes[3]);
  }
  EXPECT_EQ(gpu_->device.error_count(), 0u) << gpu_->device.last_error();
}

// A float vertex input accepts a normalized format and refuses an integer one: the vertex format
// numbers are the library's.
TEST_F(GpuAbi, VertexFormatValuesMeanWhatWeThink) {
  const char* wgsl = R"(
@vertex fn vs_main(@location(0) c: vec4f) -> @builtin(position) vec4f { return c; }
@fragment fn fs_main() -> @location(0) vec4f { return vec4f(1.0); }
)";
  ShaderModule module = gpu_->device.create_shader_module(wgsl);
  auto build = [&](VertexFormat format) {
    RenderPipelineDesc d;
    d.module = &module;
    d.buffers = {{4, VertexStepMode::Vertex, {{format, 0, 0}}}};
    d.targets = {{TextureFormat::RGBA8Unorm}};
    return gpu_->device.create_render_pipeline(d);
  };
  const uint64_t before = gpu_->device.error_count();
  build(VertexFormat::Unorm8x4);
  gpu_->device.process_events();
  EXPECT_EQ(gpu_->device.error_count(), before) << gpu_->device.last_error();
  testing::internal::CaptureStderr();
  build(VertexFormat::Uint8x4);
  gpu_->device.process_events();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gpu_->device.error_count(), before + 1);
  EXPECT_NE(printed.find("GPU error (Validation)"), std::string::npos) << printed;
}

// Both user-data pointers come back to the callback, with the status values we declared.
TEST_F(GpuAbi, CallbacksEchoBothUserDataPointers) {
  struct Seen {
    abi::QueueWorkDoneStatus status{};
    void* user1 = nullptr;
    void* user2 = nullptr;
  } seen;
  int marker = 0;
  abi::QueueWorkDoneCallbackInfo callback{
      nullptr, abi::CallbackMode::WaitAnyOnly,
      [](abi::QueueWorkDoneStatus status, abi::StringView, void* user1, void* user2) {
        auto* s = static_cast<Seen*>(user1);
        s->status = status;
        s->user1 = user1;
        s->user2 = user2;
      },
      &seen, &marker};
  ASSERT_TRUE(gpu_->instance.wait(api().QueueOnSubmittedWorkDone(gpu_->queue.raw(), callback)));
  EXPECT_EQ(seen.status, abi::QueueWorkDoneStatus::Success);
  EXPECT_EQ(seen.user1, &seen);
  EXPECT_EQ(seen.user2, &marker);
}

#ifdef _WIN32
// A plain window of the system's own class, destroyed with the object.
struct StaticWindow {
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"abi", WS_OVERLAPPEDWINDOW, 0, 0, 240, 120, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ~StaticWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
};

// Whether a surface made through `source` offers formats to the adapter: what the library makes
// of the record's type tag.
bool offers_formats(const Instance& instance, const Adapter& adapter,
                    const abi::ChainedStruct& source) {
  abi::SurfaceDescriptor desc{&source, abi::null_view()};
  Surface surface(api().InstanceCreateSurface(instance.raw(), &desc));
  if (!surface) return false;
  abi::SurfaceCapabilities caps{};
  const bool offered =
      api().SurfaceGetCapabilities(surface.raw(), adapter.raw(), &caps) == abi::Status::Success &&
      caps.format_count > 0;
  api().SurfaceCapabilitiesFreeMembers(caps);
  return offered;
}

// The window-handle record is read as one: with its type tag the surface offers formats, and
// the same handles under another tag give a surface that offers none.
TEST_F(GpuAbi, WindowsHwndSurfaceRecordIsReadAsOne) {
  StaticWindow window;
  ASSERT_NE(window.hwnd, nullptr);
  abi::SurfaceSourceWindowsHwnd source{
      {nullptr, abi::SType::SurfaceSourceWindowsHwnd}, GetModuleHandleW(nullptr), window.hwnd};
  EXPECT_TRUE(offers_formats(gpu_->instance, gpu_->adapter, source.chain));
  source.chain.s_type = abi::SType::SurfaceSourceXlibWindow;
  EXPECT_FALSE(offers_formats(gpu_->instance, gpu_->adapter, source.chain));
}
#endif

}  // namespace
}  // namespace velmora::gpu
