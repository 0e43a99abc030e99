// Textures, buffers, encoders, passes and the queue.
#include <utility>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/internal.hpp"

namespace velmora::gpu {

TextureView Texture::create_view() const {
  // A null descriptor leaves every view setting to the library's defaults for this texture.
  return TextureView(api().TextureCreateView(raw_, nullptr));
}

// Only the label, format and mip range come from desc. The dimension is fixed at 2-D, layers start
// at 0 with the count left undefined, the aspect is All and usage is 0.
TextureView Texture::create_view(const TextureViewDesc& desc) const {
  abi::TextureViewDescriptor d{};
  d.label = label_view(desc.label);
  d.format = desc.format;
  d.dimension = abi::TextureViewDimension::D2;
  d.base_mip_level = desc.base_mip_level;
  d.mip_level_count = desc.mip_level_count;
  d.base_array_layer = 0;
  d.array_layer_count = abi::kU32Undefined;
  d.aspect = abi::TextureAspect::All;
  d.usage = 0;
  return TextureView(api().TextureCreateView(raw_, &d));
}

uint64_t Buffer::size() const {
  return api().BufferGetSize(raw_);
}
void* Buffer::mapped_range(size_t offset, size_t size) const {
  // The returned pointer is meaningful only while the buffer is mapped, that is, until unmap().
  return api().BufferGetMappedRange(raw_, offset, size);
}
const void* Buffer::const_mapped_range(size_t offset, size_t size) const {
  return api().BufferGetConstMappedRange(raw_, offset, size);
}
void Buffer::unmap() const {
  api().BufferUnmap(raw_);
}

// ---- render pass ----

RenderPass::RenderPass(RenderPass&& other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)), ended_(other.ended_) {}

// The current pass is first run through the destructor, which ends it if still open, releases it
// and leaves raw_ null. Only then is the other's handle taken. The self-check keeps a pass from
// destroying itself.
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
  if (this != &other) {
    this->~RenderPass();
    raw_ = std::exchange(other.raw_, nullptr);
    ended_ = other.ended_;
  }
  return *this;
}

RenderPass::~RenderPass() {
  // A moved-from pass has a null handle and does nothing here.
  if (!raw_) return;
  end();
  api().RenderPassEncoderRelease(std::exchange(raw_, nullptr));
}

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  api().RenderPassEncoderSetPipeline(raw_, pipeline.raw());
}
void RenderPass::set_bind_group(uint32_t index, const BindGroup& group,
                                std::span<const uint32_t> dynamic_offsets) {
  api().RenderPassEncoderSetBindGroup(raw_, index, group.raw(), dynamic_offsets.size(),
                                      dynamic_offsets.data());
}
void RenderPass::set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset,
                                   uint64_t size) {
  api().RenderPassEncoderSetVertexBuffer(raw_, slot, buffer.raw(), offset, size);
}
void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, uint64_t offset,
                                  uint64_t size) {
  api().RenderPassEncoderSetIndexBuffer(raw_, buffer.raw(), format, offset, size);
}
void RenderPass::set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  api().RenderPassEncoderSetScissorRect(raw_, x, y, width, height);
}
void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) {
  api().RenderPassEncoderSetViewport(raw_, x, y, width, height, min_depth, max_depth);
}
void RenderPass::set_blend_constant(const Color& color) {
  api().RenderPassEncoderSetBlendConstant(raw_, &color);
}
void RenderPass::draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex,
                      uint32_t first_instance) {
  api().RenderPassEncoderDraw(raw_, vertex_count, instance_count, first_vertex, first_instance);
}
void RenderPass::draw_indexed(uint32_t index_count, uint32_t instance_count, uint32_t first_index,
                              int32_t base_vertex, uint32_t first_instance) {
  api().RenderPassEncoderDrawIndexed(raw_, index_count, instance_count, first_index, base_vertex,
                                     first_instance);
}
void RenderPass::end() {
  // ended_ makes a second end a no-op; an explicit end() followed by destruction ends the pass
  // once.
  if (!raw_ || ended_) return;
  ended_ = true;
  api().RenderPassEncoderEnd(raw_);
}

// ---- compute pass ----

ComputePass::ComputePass(ComputePass&& other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)), ended_(other.ended_) {}

// Same order as RenderPass: the pass held now is ended and released before the other's handle is
// taken.
ComputePass& ComputePass::operator=(ComputePass&& other) noexcept {
  if (this != &other) {
    this->~ComputePass();
    raw_ = std::exchange(other.raw_, nullptr);
    ended_ = other.ended_;
  }
  return *this;
}

ComputePass::~ComputePass() {
  if (!raw_) return;
  end();
  api().ComputePassEncoderRelease(std::exchange(raw_, nullptr));
}

void ComputePass::set_pipeline(const ComputePipeline& pipeline) {
  api().ComputePassEncoderSetPipeline(raw_, pipeline.raw());
}
void ComputePass::set_bind_group(uint32_t index, const BindGroup& group,
                                 std::span<const uint32_t> dynamic_offsets) {
  api().ComputePassEncoderSetBindGroup(raw_, index, group.raw(), dynamic_offsets.size(),
                                       dynamic_offsets.data());
}
void ComputePass::insert_debug_marker(std::string_view marker) {
  // The marker is passed as pointer and length, so it needs no terminating zero.
  api().ComputePassEncoderInsertDebugMarker(raw_, abi::to_view(marker.data(), marker.size()));
}
void ComputePass::dispatch_workgroups(uint32_t x, uint32_t y, uint32_t z) {
  api().ComputePassEncoderDispatchWorkgroups(raw_, x, y, z);
}
void ComputePass::end() {
  if (!raw_ || ended_) return;
  ended_ = true;
  api().ComputePassEncoderEnd(raw_);
}

// ---- command encoder ----

RenderPass CommandEncoder::begin_render_pass(std::span<const ColorAttachment> attachments,
                                             std::string_view label) {
  // `color` must outlive the BeginRenderPass call because the descriptor points into it.
  std::vector<abi::RenderPassColorAttachment> color(attachments.size());
  for (size_t i = 0; i < attachments.size(); ++i) {
    const ColorAttachment& a = attachments[i];
    // A missing view or resolve target becomes a null handle; the third field is left undefined.
    color[i] = {nullptr,
                a.view ? a.view->raw() : nullptr,
                abi::kU32Undefined,
                a.resolve_target ? a.resolve_target->raw() : nullptr,
                a.load,
                a.store,
                a.clear};
  }
  // Only the label and the colour attachments are filled; the remaining pointer fields are null.
  abi::RenderPassDescriptor d{nullptr, label_view(label), color.size(), color.data(),
                              nullptr, nullptr,           nullptr};
  return RenderPass(api().CommandEncoderBeginRenderPass(raw_, &d));
}

RenderPass CommandEncoder::begin_render_pass(const ColorAttachment& attachment,
                                             std::string_view label) {
  // A single attachment is passed as a span of one element over the caller's object.
  return begin_render_pass(std::span<const ColorAttachment>(&attachment, 1), label);
}

ComputePass CommandEncoder::begin_compute_pass(std::string_view label) {
  abi::ComputePassDescriptor d{nullptr, label_view(label), nullptr};
  return ComputePass(api().CommandEncoderBeginComputePass(raw_, &d));
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset,
                                           const Buffer& destination, uint64_t destination_offset,
                                           uint64_t size) {
  api().CommandEncoderCopyBufferToBuffer(raw_, source.raw(), source_offset, destination.raw(),
                                         destination_offset, size);
}

namespace {
abi::TexelCopyTextureInfo texture_info(const TexelCopyTexture& t) {
  // The origin's z is 0 and the aspect is All, so copies start at slice 0 of the given mip level.
  return {t.texture->raw(), t.mip_level, {t.x, t.y, 0}, abi::TextureAspect::All};
}
abi::TexelCopyBufferInfo buffer_info(const TexelCopyBuffer& b) {
  // The layout is given in the order offset, bytes per row, rows per image.
  return {{b.offset, b.bytes_per_row, b.rows_per_image}, b.buffer->raw()};
}
}  // namespace

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTexture& source,
                                            const TexelCopyBuffer& destination, uint32_t width,
                                            uint32_t height) {
  abi::TexelCopyTextureInfo src = texture_info(source);
  abi::TexelCopyBufferInfo dst = buffer_info(destination);
  // Depth 1: copies cover one width x height slice.
  abi::Extent3D extent{width, height, 1};
  api().CommandEncoderCopyTextureToBuffer(raw_, &src, &dst, &extent);
}

void CommandEncoder::copy_buffer_to_texture(const TexelCopyBuffer& source,
                                            const TexelCopyTexture& destination, uint32_t width,
                                            uint32_t height) {
  abi::TexelCopyBufferInfo src = buffer_info(source);
  abi::TexelCopyTextureInfo dst = texture_info(destination);
  abi::Extent3D extent{width, height, 1};
  api().CommandEncoderCopyBufferToTexture(raw_, &src, &dst, &extent);
}

CommandBuffer CommandEncoder::finish(std::string_view label) {
  abi::CommandBufferDescriptor d{nullptr, label_view(label)};
  return CommandBuffer(api().CommandEncoderFinish(raw_, &d));
}

// ---- queue ----

void Queue::submit(CommandBuffer&& commands) const {
  // After submission the wrapper is reset, so the caller's CommandBuffer no longer holds the
  // submitted handle.
  abi::CommandBuffer raw = commands.raw();
  api().QueueSubmit(raw_, 1, &raw);
  commands.reset();
}

void Queue::submit(std::span<CommandBuffer> commands) const {
  // The raw handles are gathered into one contiguous array because QueueSubmit takes a count and a
  // pointer; every wrapper is reset afterwards.
  std::vector<abi::CommandBuffer> raw;
  raw.reserve(commands.size());
  for (const CommandBuffer& c : commands)
    raw.push_back(c.raw());
  api().QueueSubmit(raw_, raw.size(), raw.data());
  for (CommandBuffer& c : commands)
    c.reset();
}

void Queue::write_buffer(const Buffer& buffer, uint64_t offset, const void* data,
                         size_t size) const {
  api().QueueWriteBuffer(raw_, buffer.raw(), offset, data, size);
}

void Queue::write_texture(const TexelCopyTexture& destination, const void* data, size_t size,
                          uint32_t bytes_per_row, uint32_t width, uint32_t height) const {
  abi::TexelCopyTextureInfo dst = texture_info(destination);
  // The offset is 0, so data starts at `data`, and rows per image equals the height.
  abi::TexelCopyBufferLayout layout{0, bytes_per_row, height};
  abi::Extent3D extent{width, height, 1};
  api().QueueWriteTexture(raw_, &dst, data, size, &layout, &extent);
}

}  // namespace velmora::gpu
