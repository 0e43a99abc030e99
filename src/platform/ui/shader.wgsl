// The user interface's triangles: positions in logical units, colours sRGB-encoded with straight
// alpha, coverage from the one-channel font atlas.

struct Uniforms {
  // 2 / the logical size of the target.
  scale: vec2<f32>,
  // 1 when the target stores sRGB (its colours are written in linear light).
  linear_output: u32,
  padding: u32,
};

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var atlas_sampler: sampler;
@group(0) @binding(2) var atlas: texture_2d<f32>;

struct VertexInput {
  @location(0) position: vec2<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) color: vec4<f32>,
};

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) color: vec4<f32>,
};

fn srgb_to_linear(c: f32) -> f32 {
  if (c < 0.04045) {
    return c / 12.92;
  }
  return pow((c + 0.055) / 1.055, 2.4);
}

@vertex
fn vs_main(input: VertexInput) -> VertexOutput {
  var output: VertexOutput;
  output.position = vec4<f32>(input.position.x * uniforms.scale.x - 1.0,
                              1.0 - input.position.y * uniforms.scale.y, 0.0, 1.0);
  output.uv = input.uv;
  var rgb = input.color.rgb;
  if (uniforms.linear_output != 0u) {
    rgb = vec3<f32>(srgb_to_linear(rgb.r), srgb_to_linear(rgb.g), srgb_to_linear(rgb.b));
  }
  output.color = vec4<f32>(rgb, input.color.a);
  return output;
}

@fragment
fn fs_main(input: VertexOutput) -> @location(0) vec4<f32> {
  let coverage = textureSample(atlas, atlas_sampler, input.uv).r;
  return vec4<f32>(input.color.rgb, input.color.a * coverage);
}
