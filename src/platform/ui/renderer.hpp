// The toolkit renderer: draws a primitive (the user interface's triangles) over a frame on the GPU
// layer, with the font atlas as its one texture (written again after the atlas grew). Its vertex
// and uniform uploads go through the frame's staging belt, and only when they differ from what the
// buffers hold: the encoder of each draw must be submitted before the next draw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/staging.hpp"
#include "platform/ui/context.hpp"
#include "platform/ui/primitive.hpp"
#include "platform/ui/types.hpp"

namespace velmora::ui {

class Renderer {
 public:
  // Builds the pipeline for targets of `format` (colours are converted to linear light for the
  // sRGB formats and written as they are otherwise) and uploads the font atlas.
  Renderer(const gpu::Device& device, gpu::TextureFormat format, const Settings& settings = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  Context& context();
  gpu::TextureFormat format() const;

  // Records a render pass into `encoder` that draws `primitive` over `target` (its contents are
  // kept: load, not clear), then the `overlay` lines at the top left. Returns the cursor kind the
  // user interface wants. `viewport` gives the target's physical size and scale factor.
  MouseInteraction draw(const gpu::Device& device, gpu::CommandEncoder& encoder,
                        const gpu::TextureView& target, gpu::StagingBelt& belt,
                        const Viewport& viewport, const Primitive& primitive,
                        const std::vector<std::string>& overlay);
  // True when draw() with these would draw what the last draw did: over the same picture it
  // would leave the target byte for byte as the last draw left it.
  bool draws_same(const Viewport& viewport, const Primitive& primitive,
                  const std::vector<std::string>& overlay) const;

 private:
  struct Gpu;
  std::unique_ptr<Context> context_;
  std::unique_ptr<Gpu> gpu_;
};

inline Context& context_of(Renderer& renderer) {
  return renderer.context();
}

}  // namespace velmora::ui
