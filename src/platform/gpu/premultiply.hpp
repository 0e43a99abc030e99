#pragma once
// The last step before the library's own surface presents a frame into a window with alpha:
// the frame (rendered offscreen, straight alpha) is drawn into the surface's texture with each
// colour multiplied by its alpha, as the compositor reads the window's pixels. The product is
// taken in the stored values (sRGB-encoded for sRGB formats), because that is where the
// compositor blends: dst = src + (1 - src alpha) * dst, byte by byte.
//
// One full-screen triangle reading one texel per pixel; no sampler, no vertex buffer.

#include "platform/gpu/gpu.hpp"

namespace velmora::gpu {

class PremultiplyPass {
 public:
  PremultiplyPass() = default;
  // For frames and targets of `format` (both the same).
  PremultiplyPass(const Device& device, TextureFormat format);

  explicit operator bool() const { return static_cast<bool>(pipeline_); }
  TextureFormat format() const { return format_; }
  // The frame to read from now on (it needs TextureBinding usage); again after each resize.
  void set_frame(const Device& device, const TextureView& frame);
  // Records the pass that fills `target` (the frame's size) from the frame.
  void encode(CommandEncoder& encoder, const TextureView& target) const;

 private:
  TextureFormat format_ = TextureFormat::Undefined;
  BindGroupLayout layout_;
  RenderPipeline pipeline_;
  BindGroup bind_group_;
};

}  // namespace velmora::gpu
