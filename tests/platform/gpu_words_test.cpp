// The GPU layer's pure parts: back-end sets, start-up words, stop texts, limits, and the X
// resource parsing behind the window's scale factor.
#include <gtest/gtest.h>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/surface.hpp"
#include "platform/window/window.hpp"

namespace velmora::gpu {
namespace {

TEST(BackendSet, HoldsTheKindsItWasGiven) {
  const BackendSet vulkan_and_dx11{BackendKind::Vulkan, BackendKind::Dx11};
  EXPECT_TRUE(vulkan_and_dx11.contains(BackendKind::Vulkan));
  EXPECT_TRUE(vulkan_and_dx11.contains(BackendKind::Dx11));
  EXPECT_FALSE(vulkan_and_dx11.contains(BackendKind::Dx12));
  EXPECT_TRUE(BackendSet{}.empty());
  // Equality ignores the order of insertion, and insert returns the set so calls can chain.
  EXPECT_EQ(BackendSet{}.insert(BackendKind::Dx11).insert(BackendKind::Vulkan), vulkan_and_dx11);
}

// Direct3D 11 itself on Windows; OpenGL ES stands in for it elsewhere.
TEST(BackendSet, Dx11IsServedByDirect3D11OrItsStandIn) {
  EXPECT_EQ(library_backend(BackendKind::Vulkan), BackendType::Vulkan);
#ifdef _WIN32
  EXPECT_EQ(library_backend(BackendKind::Dx11), BackendType::D3D11);
#else
  EXPECT_EQ(library_backend(BackendKind::Dx11), BackendType::OpenGLES);
#endif
  EXPECT_EQ(library_backend(BackendKind::Dx12), BackendType::D3D12);
}

TEST(StartupWords, DeviceTypes) {
  // Both AdapterType::Unknown and the out-of-range value 99 fall back to "Other".
  const std::pair<AdapterType, std::string_view> cases[] = {
      {AdapterType::DiscreteGpu, "DiscreteGpu"},
      {AdapterType::IntegratedGpu, "IntegratedGpu"},
      {AdapterType::Cpu, "Cpu"},
      {AdapterType::Unknown, "Other"},
      {static_cast<AdapterType>(99), "Other"},
  };
  for (auto [type, word] : cases)
    EXPECT_EQ(device_type_word(type), word);
}

TEST(StartupWords, BackEnds) {
  const std::pair<BackendType, std::string_view> cases[] = {
      {BackendType::Vulkan, "Vulkan"},
      {BackendType::D3D12, "Dx12"},
      {BackendType::D3D11, "Dx11"},
      {BackendType::OpenGLES, "Dx11"},  // the stand-in for Direct3D 11
  };
  for (auto [type, word] : cases)
    EXPECT_EQ(backend_word(type), word);
}

TEST(StopTexts, AreTheSystemsOwn) {
  EXPECT_EQ(kStopRequestAdapter, "Request adapter");
  EXPECT_EQ(kStopGetPreferredFormat, "Get preferred format");
  // The device error text is appended after the fixed "Request device: " prefix.
  EXPECT_EQ(request_device_stop_text("limit exceeded"), "Request device: limit exceeded");
}

TEST(SurfaceErrors, Names) {
  // Each SurfaceError value maps to the enumerator's own name.
  EXPECT_EQ(surface_error_name(SurfaceError::Lost), "Lost");
  EXPECT_EQ(surface_error_name(SurfaceError::OutOfMemory), "OutOfMemory");
  EXPECT_EQ(surface_error_name(SurfaceError::Timeout), "Timeout");
  EXPECT_EQ(surface_error_name(SurfaceError::Outdated), "Outdated");
}

TEST(Limits, DefaultsAreTheProgramsTable) {
  // These are the values the device asks for before clamp_limits fits them to the adapter.
  const Limits l = default_limits();
  EXPECT_EQ(l.max_texture_dimension_1d, 8192u);
  EXPECT_EQ(l.max_texture_dimension_2d, 8192u);
  EXPECT_EQ(l.max_texture_dimension_3d, 2048u);
  EXPECT_EQ(l.max_texture_array_layers, 256u);
  EXPECT_EQ(l.max_bind_groups, 4u);
  EXPECT_EQ(l.max_dynamic_uniform_buffers_per_pipeline_layout, 8u);
  EXPECT_EQ(l.max_dynamic_storage_buffers_per_pipeline_layout, 4u);
  EXPECT_EQ(l.max_sampled_textures_per_shader_stage, 16u);
  EXPECT_EQ(l.max_samplers_per_shader_stage, 16u);
  EXPECT_EQ(l.max_storage_buffers_per_shader_stage, 8u);
  EXPECT_EQ(l.max_storage_textures_per_shader_stage, 8u);
  EXPECT_EQ(l.max_uniform_buffers_per_shader_stage, 12u);
  EXPECT_EQ(l.max_uniform_buffer_binding_size, 16384u);
  EXPECT_EQ(l.max_storage_buffer_binding_size, 134217728u);
  EXPECT_EQ(l.max_vertex_buffers, 8u);
  EXPECT_EQ(l.max_vertex_attributes, 16u);
  EXPECT_EQ(l.max_vertex_buffer_array_stride, 2048u);
  EXPECT_EQ(l.min_uniform_buffer_offset_alignment, 256u);
  EXPECT_EQ(l.min_storage_buffer_offset_alignment, 256u);
  EXPECT_EQ(l.max_immediate_size, 0u);
  EXPECT_EQ(l.max_buffer_size, UINT64_MAX);  // undefined: the library's default
  // UINT32_MAX likewise leaves the limit undefined; the clamping test shows it survives clamping.
  EXPECT_EQ(l.max_color_attachments, UINT32_MAX);
}

// Maxima drop to the supported value, minimum alignments rise to it, and undefined values stay
// undefined whatever the adapter reports.
TEST(Limits, ClampingLowersMaximaRaisesAlignmentsKeepsUndefined) {
  Limits supported = default_limits();
  supported.max_storage_textures_per_shader_stage = 4;
  supported.min_uniform_buffer_offset_alignment = 512;
  supported.max_color_attachments = 8;
  const Limits l = clamp_limits(default_limits(), supported);
  // 8 requested, 4 supported: the lower value wins.
  EXPECT_EQ(l.max_storage_textures_per_shader_stage, 4u);
  // 256 requested, 512 required: the coarser alignment wins.
  EXPECT_EQ(l.min_uniform_buffer_offset_alignment, 512u);
  EXPECT_EQ(l.max_texture_dimension_2d, 8192u);
  // Stays undefined even though the adapter reports 8.
  EXPECT_EQ(l.max_color_attachments, UINT32_MAX);
}

TEST(Readback, RowsArePaddedTo256Bytes) {
  // The argument is a width in pixels at 4 bytes each, rounded up to a multiple of 256: 65 x 4 =
  // 260 gives 512 and 240 x 4 = 960 gives 1024.
  EXPECT_EQ(padded_bytes_per_row(1), 256u);
  EXPECT_EQ(padded_bytes_per_row(64), 256u);
  EXPECT_EQ(padded_bytes_per_row(65), 512u);
  EXPECT_EQ(padded_bytes_per_row(240), 1024u);
}

TEST(ScaleFactor, ComesFromXftDpi) {
  // The scale is Xft.dpi / 96 (144 gives 1.5). The value may be found among other resources and
  // may be separated by a tab or a space. An empty input, a missing key, a non-numeric value, a
  // negative value or a longer key all give 1.0.
  const std::pair<std::string_view, double> cases[] = {
      {"Xft.dpi:\t144\n", 1.5},     {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
      {"Xft.dpi: 96", 1.0},         {"", 1.0},
      {"Xft.antialias:\t1\n", 1.0}, {"Xft.dpi:\tnone\n", 1.0},
      {"Xft.dpi:\t-5\n", 1.0},      {"NotXft.dpi:\t144\n", 1.0},
  };
  for (auto [resources, scale] : cases)
    EXPECT_DOUBLE_EQ(platform::scale_from_resources(resources), scale) << resources;
}

// The window's size at start: 240 x 120 logical pixels times the scale, rounded to the nearest.
TEST(ScaleFactor, GivesTheWindowsPhysicalSize) {
  struct Case {
    double scale;
    platform::PhysicalSize size;
  };
  // 240 x 1.25 = 300 and 120 x 1.25 = 150; with 100/96, 240 x 100 / 96 = 250. A zero scale yields
  // a zero size.
  const Case cases[] = {
      {1.0, {240, 120}},        {1.25, {300, 150}},  {1.5, {360, 180}}, {2.0, {480, 240}},
      {100.0 / 96, {250, 125}}, {1.0 / 3, {80, 40}}, {0.0, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::physical_size(240, 120, c.scale), c.size) << c.scale;
  EXPECT_EQ(platform::physical_size(5, 3, 1.5), (platform::PhysicalSize{8, 5}));  // 7.5, 4.5 up
  // Negative products clamp to zero: -1 x 2.0 = -2 becomes 0.
  EXPECT_EQ(platform::physical_size(0, -1, 2.0), (platform::PhysicalSize{0, 0}));
}

}  // namespace
}  // namespace velmora::gpu
