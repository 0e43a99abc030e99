// Premultiplying a frame's alpha on its way to the library's surface.
#include "platform/gpu/premultiply.hpp"

#include "platform/gpu/readback.hpp"

namespace velmora::gpu {
namespace {

// An sRGB texture reads back linear and an sRGB target encodes what it is given, so for those
// the fragment re-encodes, multiplies, and decodes again; the plain formats multiply directly.
constexpr const char* kShader = R"(
@group(0) @binding(0) var frame: texture_2d<f32>;

@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  let corner = vec2f(f32((i << 1u) & 2u), f32(i & 2u));
  return vec4f(corner * 2.0 - 1.0, 0.0, 1.0);
}

fn encode(l: vec3f) -> vec3f {
  return select(1.055 * pow(l, vec3f(1.0 / 2.4)) - 0.055, l * 12.92, l <= vec3f(0.0031308));
}
fn decode(s: vec3f) -> vec3f {
  return select(pow((s + 0.055) / 1.055, vec3f(2.4)), s / 12.92, s <= vec3f(0.04045));
}

@fragment fn fs_plain(@builtin(position) p: vec4f) -> @location(0) vec4f {
  let c = textureLoad(frame, vec2i(p.xy), 0);
  return vec4f(c.rgb * c.a, c.a);
}
@fragment fn fs_srgb(@builtin(position) p: vec4f) -> @location(0) vec4f {
  let c = textureLoad(frame, vec2i(p.xy), 0);
  return vec4f(decode(encode(c.rgb) * c.a), c.a);
}
)";

}  // namespace

PremultiplyPass::PremultiplyPass(const Device& device, TextureFormat format) : format_(format) {
  const BindGroupLayoutEntry entry{0, shader_stage::Fragment, BindingKind::FloatTexture2D};
  layout_ = device.create_bind_group_layout({&entry, 1}, "premultiply");
  ShaderModule module = device.create_shader_module(kShader, "premultiply");
  RenderPipelineDesc desc;
  desc.label = "premultiply";
  desc.bind_group_layouts = {&layout_};
  desc.module = &module;
  desc.fragment_entry = is_srgb(format) ? "fs_srgb" : "fs_plain";
  desc.targets = {{.format = format, .blend = std::nullopt}};
  pipeline_ = device.create_render_pipeline(desc);
}

void PremultiplyPass::set_frame(const Device& device, const TextureView& frame) {
  const BindGroupEntry bound{.binding = 0, .texture_view = &frame};
  bind_group_ = device.create_bind_group(layout_, {&bound, 1}, "premultiply");
}

void PremultiplyPass::encode(CommandEncoder& encoder, const TextureView& target) const {
  RenderPass pass = encoder.begin_render_pass(
      {.view = &target, .load = LoadOp::Clear, .clear = {0.0, 0.0, 0.0, 0.0}}, "premultiply");
  pass.set_pipeline(pipeline_);
  pass.set_bind_group(0, bind_group_);
  pass.draw(3);
  pass.end();
}

}  // namespace velmora::gpu
