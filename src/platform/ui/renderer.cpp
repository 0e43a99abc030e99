/*
 * Draws a toolkit Primitive into a GPU target. The renderer owns the toolkit context and the GPU
 * objects: atlas texture, sampler, bind group, pipeline, and growing vertex and index buffers.
 * Construction builds the pipeline and uploads the context's atlas once. draw re-uploads the atlas
 * when the context's generation has moved on, appends any overlay text as extra triangles, and
 * uploads uniforms, vertices and indices only when they differ from what the buffers hold. It then
 * issues one indexed draw per command, scissored to its clip; draws_same compares against the last
 * draw's inputs.
 */
#include "platform/ui/renderer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/gpu/readback.hpp"
#include "platform/ui/context_impl.hpp"

// The shader source, linked in as bytes together with its length, and read as a string of exactly
// that length.
extern const char velmora_ui_shader[];
extern const std::size_t velmora_ui_shader_size;

namespace velmora::ui {

namespace {

// Matches binding 0. scale maps logical units to clip space as 2/width and 2/height, linear_output
// is 1 for sRGB targets, and padding brings the size to 16 bytes.
struct Uniforms {
  float scale[2];
  std::uint32_t linear_output;
  std::uint32_t padding;
  friend bool operator==(const Uniforms&, const Uniforms&) = default;
};
static_assert(sizeof(Uniforms) == 16);

// For example, 5 gives 8, and 8 stays 8.
std::uint64_t round_up4(std::uint64_t n) {
  return (n + 3) / 4 * 4;
}

// A GPU buffer that grows (to the next power of two) when a frame needs more.
struct GrowingBuffer {
  gpu::Buffer buffer;
  std::uint64_t capacity = 0;
  std::uint64_t usage = 0;
  std::string_view label;

  // True when the buffer was made anew (with nothing in it).
  bool reserve(const gpu::Device& device, std::uint64_t size) {
    // Grows from 256 by doubling, so a need of 1000 bytes gets 1024. The new buffer holds nothing,
    // so a true result obliges the caller to upload.
    if (size <= capacity) return false;
    std::uint64_t grown = 256;
    while (grown < size)
      grown *= 2;
    buffer = device.create_buffer({.label = label, .usage = usage, .size = grown});
    capacity = grown;
    return true;
  }
};

// Copies size bytes to the start of target through the belt, zero-filling up to the next multiple
// of 4; 6 bytes of indices write 8.
void upload(gpu::StagingBelt& belt, gpu::CommandEncoder& encoder, const gpu::Device& device,
            const gpu::Buffer& target, const void* data, std::uint64_t size) {
  const std::uint64_t padded = round_up4(size);
  std::span<std::byte> out = belt.write_buffer(encoder, target, 0, padded, device);
  std::memcpy(out.data(), data, size);
  std::memset(out.data() + size, 0, padded - size);
}

// The overlay lines as triangles of their own, white at the top left.
void add_overlay(const Context::Impl& context, const std::vector<std::string>& lines,
                 Primitive& out) {
  // Made current first, so the shared draw data fetched next belongs to this context.
  context.make_current();
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushClipRectFullScreen();
  list.PushTextureID(context.baked.atlas->TexID);
  const float size = context.settings.default_text_size;
  // Text is drawn at size directly, so the returned scale goes unused.
  const auto [font, scale] = context.font_for(size);
  (void)scale;
  float y = 0.0F;
  // Each line sits one default text size below the previous one, starting at the top left.
  for (const std::string& line : lines) {
    list.AddText(font, size, {0.0F, y}, IM_COL32_WHITE, line.data(), line.data() + line.size());
    y += size;
  }
  append_draw_list(list, {0.0F, 0.0F}, out);
}

// The atlas grows no larger than the device's textures.
Settings within_limits(Settings settings, const gpu::Device& device) {
  settings.max_atlas_dimension =
      std::min(settings.max_atlas_dimension, device.limits().max_texture_dimension_2d);
  return settings;
}

}  // namespace

struct Renderer::Gpu {
  gpu::TextureFormat format;
  gpu::Texture atlas;
  std::pair<std::uint32_t, std::uint32_t> atlas_size;
  gpu::TextureView atlas_view;
  gpu::Sampler sampler;
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;
  gpu::Buffer uniforms;
  gpu::BindGroup bind_group;
  GrowingBuffer vertices{
      {}, 0, gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst, "ui vertices"};
  GrowingBuffer indices{{}, 0, gpu::buffer_usage::Index | gpu::buffer_usage::CopyDst, "ui indices"};
  Primitive with_overlay;  // scratch: the primitive plus the overlay's lines

  // What the last draw was given.
  bool has_drawn = false;
  Viewport drawn_viewport;
  Primitive drawn_primitive;
  std::vector<std::string> drawn_overlay;
  // What the buffers hold since the last upload into them.
  std::optional<Uniforms> uploaded_uniforms;
  std::vector<DrawVertex> uploaded_vertices;
  std::vector<std::uint16_t> uploaded_indices;
  std::uint64_t atlas_generation = 0;  // of the atlas the texture holds

  // Writes the context's atlas into the texture, made anew when the atlas's size changed.
  void upload_atlas(const gpu::Device& device, const Context& context) {
    const AtlasImage image = context.atlas();
    // A new texture makes a new view, so the bind group that refers to it is rebuilt with it. An
    // atlas of the same size reuses the texture and is rewritten in place.
    if (!atlas || atlas_size != std::pair(image.width, image.height)) {
      atlas = device.create_texture(
          {.label = "ui font atlas",
           .width = image.width,
           .height = image.height,
           .format = gpu::TextureFormat::R8Unorm,
           .usage = gpu::texture_usage::TextureBinding | gpu::texture_usage::CopyDst});
      atlas_size = {image.width, image.height};
      atlas_view = atlas.create_view();
      const gpu::BindGroupEntry bindings[] = {
          {.binding = 0, .buffer = &uniforms, .size = sizeof(Uniforms)},
          {.binding = 1, .sampler = &sampler},
          {.binding = 2, .texture_view = &atlas_view},
      };
      bind_group = device.create_bind_group(layout, bindings, "ui bind group");
    }
    // The whole alpha image is written every time, whether or not the texture was remade.
    device.queue().write_texture({.texture = &atlas}, image.alpha.data(), image.alpha.size(),
                                 image.width, image.width, image.height);
    // Recording the generation lets draw and draws_same tell when the context's atlas has changed
    // since.
    atlas_generation = context.atlas_generation();
  }
};

// The settings are capped to the device's texture limit before the context is built, so the atlas
// it starts with already fits.
Renderer::Renderer(const gpu::Device& device, gpu::TextureFormat format, const Settings& settings)
    : context_(std::make_unique<Context>(within_limits(settings, device))),
      gpu_(std::make_unique<Gpu>()) {
  Gpu& g = *gpu_;
  g.format = format;

  g.sampler = device.create_sampler({.label = "ui font sampler"});

  const gpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0,
       .visibility = gpu::shader_stage::Vertex,
       .kind = gpu::BindingKind::UniformBuffer,
       .min_binding_size = sizeof(Uniforms)},
      {.binding = 1,
       .visibility = gpu::shader_stage::Fragment,
       .kind = gpu::BindingKind::FilteringSampler},
      {.binding = 2,
       .visibility = gpu::shader_stage::Fragment,
       .kind = gpu::BindingKind::FloatTexture2D},
  };
  g.layout = device.create_bind_group_layout(entries, "ui bind group layout");
  g.uniforms =
      device.create_buffer({.label = "ui uniforms",
                            .usage = gpu::buffer_usage::Uniform | gpu::buffer_usage::CopyDst,
                            .size = sizeof(Uniforms)});
  // Must follow the creation of the sampler, layout and uniforms buffer, because the bind group
  // made here refers to all three.
  g.upload_atlas(device, *context_);

  const gpu::ShaderModule module = device.create_shader_module(
      std::string_view(velmora_ui_shader, velmora_ui_shader_size), "ui shader");
  gpu::RenderPipelineDesc desc;
  desc.label = "ui pipeline";
  desc.bind_group_layouts = {&g.layout};
  desc.module = &module;
  // Offsets follow DrawVertex: x and y at 0, u and v at 8, and the packed colour at 16 as four
  // normalised bytes. The 20-byte stride matches its static_assert.
  desc.buffers = {{.array_stride = sizeof(DrawVertex),
                   .attributes = {{gpu::VertexFormat::Float32x2, 0, 0},
                                  {gpu::VertexFormat::Float32x2, 8, 1},
                                  {gpu::VertexFormat::Unorm8x4, 16, 2}}}};
  // Blends over what the target already holds, since the pass loads the target rather than
  // clearing it.
  desc.targets = {{.format = format, .blend = gpu::BlendState::alpha_blending()}};
  g.pipeline = device.create_render_pipeline(desc);
}

Renderer::~Renderer() = default;

Context& Renderer::context() {
  return *context_;
}
gpu::TextureFormat Renderer::format() const {
  return gpu_->format;
}

// True only after a draw with equal viewport, triangles, clips and overlay, and with no atlas
// change since. Cursor kinds are ignored.
bool Renderer::draws_same(const Viewport& viewport, const Primitive& primitive,
                          const std::vector<std::string>& overlay) const {
  const Gpu& g = *gpu_;
  return g.has_drawn && g.drawn_viewport == viewport && g.drawn_primitive.draws_like(primitive) &&
         g.drawn_overlay == overlay && g.atlas_generation == context_->atlas_generation();
}

MouseInteraction Renderer::draw(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                const gpu::TextureView& target, gpu::StagingBelt& belt,
                                const Viewport& viewport, const Primitive& primitive,
                                const std::vector<std::string>& overlay) {
  Gpu& g = *gpu_;
  // The atlas is brought up to date first, so the bind group used by the pass points at the
  // current texture.
  if (g.atlas_generation != context_->atlas_generation()) g.upload_atlas(device, *context_);
  // Recorded before any early return, so draws_same also matches a draw that produced nothing.
  g.has_drawn = true;
  g.drawn_viewport = viewport;
  g.drawn_primitive = primitive;
  g.drawn_overlay = overlay;
  const Primitive* drawn = &primitive;
  if (!overlay.empty()) {
    // Copied into scratch, so the overlay's triangles reach neither the caller's primitive nor
    // drawn_primitive.
    g.with_overlay = primitive;
    add_overlay(context_->impl(), overlay, g.with_overlay);
    drawn = &g.with_overlay;
  }
  const std::uint32_t width = viewport.physical_width();
  const std::uint32_t height = viewport.physical_height();
  // With nothing to draw or a zero-sized target, no pass is recorded, but the mouse interaction is
  // still returned.
  if (drawn->empty() || width == 0 || height == 0) return primitive.mouse_interaction;

  const double scale = viewport.scale_factor() > 0.0 ? viewport.scale_factor() : 1.0;
  const Size logical = viewport.logical_size();
  // For example, a logical width of 800 gives an x scale of 0.0025, so 800 logical units span the
  // 2 units of clip space.
  const Uniforms uniforms{
      {2.0F / logical.width, 2.0F / logical.height}, gpu::is_srgb(g.format) ? 1U : 0U, 0U};
  if (g.uploaded_uniforms != uniforms) {
    upload(belt, encoder, device, g.uniforms, &uniforms, sizeof(uniforms));
    g.uploaded_uniforms = uniforms;
  }
  const std::uint64_t vertex_bytes = drawn->vertices.size() * sizeof(DrawVertex);
  const std::uint64_t index_bytes = drawn->indices.size() * sizeof(std::uint16_t);
  // Uploads when the buffer was just remade or its content differs. Because of short-circuiting,
  // reserve always runs first.
  if (g.vertices.reserve(device, vertex_bytes) || g.uploaded_vertices != drawn->vertices) {
    upload(belt, encoder, device, g.vertices.buffer, drawn->vertices.data(), vertex_bytes);
    g.uploaded_vertices = drawn->vertices;
  }
  // Reserved at the padded size, because upload writes that many bytes.
  if (g.indices.reserve(device, round_up4(index_bytes)) || g.uploaded_indices != drawn->indices) {
    upload(belt, encoder, device, g.indices.buffer, drawn->indices.data(), index_bytes);
    g.uploaded_indices = drawn->indices;
  }

  gpu::RenderPass pass = encoder.begin_render_pass(
      gpu::ColorAttachment{.view = &target, .load = gpu::LoadOp::Load}, "ui pass");
  pass.set_pipeline(g.pipeline);
  pass.set_bind_group(0, g.bind_group);
  pass.set_vertex_buffer(0, g.vertices.buffer, 0, vertex_bytes);
  pass.set_index_buffer(g.indices.buffer, gpu::IndexFormat::Uint16, 0, round_up4(index_bytes));
  for (const DrawCommand& command : drawn->commands) {
    // The clip rectangle in the target's pixels, inside the target.
    const auto to_pixels = [scale](float v) { return v * scale; };
    // Clip edges are scaled to pixels, rounded outward and clamped to the target: x = 10.3 at
    // scale 2 gives 20.6, which floors to 20.
    const double x0 = std::clamp(std::floor(to_pixels(command.clip.x)), 0.0, double(width));
    const double y0 = std::clamp(std::floor(to_pixels(command.clip.y)), 0.0, double(height));
    const double x1 =
        std::clamp(std::ceil(to_pixels(command.clip.x + command.clip.width)), 0.0, double(width));
    const double y1 =
        std::clamp(std::ceil(to_pixels(command.clip.y + command.clip.height)), 0.0, double(height));
    // A clip entirely outside the target, or of zero area, draws nothing.
    if (x1 <= x0 || y1 <= y0) continue;
    pass.set_scissor_rect(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                          static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
    pass.draw_indexed(command.index_count, 1, command.first_index, command.base_vertex, 0);
  }
  pass.end();
  // The caller's primitive gives the cursor kind; the overlay never changes it.
  return primitive.mouse_interaction;
}

}  // namespace velmora::ui
