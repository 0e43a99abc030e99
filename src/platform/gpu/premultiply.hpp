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
  // `frame` is read (it needs TextureBinding usage); the targets have `format`, the frame's own.
  PremultiplyPass(const Device& device, const TextureView& frame, TextureFormat format);

  explicit operator bool() const { return static_cast<bool>(pipeline_); }
  // Records the pass that fills `target` (same size as the frame).
  void encode(CommandEncoder& encoder, const TextureView& target) const;

 private:
  RenderPipeline pipeline_;
  BindGroup bind_group_;
};

}  // namespace velmora::gpu
