#pragma once
// The GPU layer: a thin C++ layer over the WebGPU library (Dawn, loaded at run time).
//
// Every object is a move-only handle that releases its reference on destruction; `clone()` takes
// another reference. Descriptions are plain records with the usual defaults.
//
// Threads: when the adapter offers it, the device is created with implicit synchronization, so a
// `Device` may be used from several threads at once (builder tasks creating pipelines and buffers
// concurrently); `Device::thread_safe()` says whether that is so. Without it, callers must
// serialize every use of the device. Encoders, passes, the queue and surfaces belong to one thread.
//
// Set-up, in order (what the scene does):
//   auto instance = Instance::create(backends);          // loads the library if needed
//   auto target = SurfaceTarget::create(instance, window.native());   (gpu_surface.hpp)
//   auto adapter = instance.request_adapter({.compatible_surface = target.compatible_surface()});
//                                                       // none -> stop with kStopRequestAdapter
//   auto info = adapter->info();                        // device_type_word / backend_word
//   auto format = target.preferred_format(*adapter);    // none -> kStopGetPreferredFormat
//   auto device = adapter->request_device({});          // error -> request_device_stop_text
//   target.configure(device, {.format = *format, .width = w, .height = h});

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "etw/result.hpp"
#include "platform/gpu/abi.hpp"
#include "platform/gpu/handle.hpp"
#include "platform/window/native_window.hpp"

namespace velmora::gpu {

using etw::err;
using etw::Result;

// Names the rest of the program uses; values as the library numbers them.
using abi::AdapterType;
using abi::BackendType;
using abi::BlendFactor;
using abi::BlendOperation;
using abi::Color;
using abi::CullMode;
using abi::FrontFace;
using abi::IndexFormat;
using abi::LoadOp;
using abi::PresentMode;
using abi::PrimitiveTopology;
using abi::StoreOp;
using abi::TextureFormat;
using abi::VertexFormat;
using abi::VertexStepMode;
namespace buffer_usage = abi::buffer_usage;
namespace texture_usage = abi::texture_usage;
namespace shader_stage = abi::shader_stage;
using Limits = abi::Limits;
inline constexpr uint64_t kWholeSize = abi::kWholeSize;

// ---- the library ----

// Where the library is looked for: $VELMORA_GPU_LIB, else the path baked in at build time.
std::string default_library_path();
// Loads the library once per process (later calls return the first outcome). The error is the
// loader's text or the name of a missing entry point.
Result<void, std::string> load_library(const std::string& path = default_library_path());

// ---- back ends ----

// The back ends the program may ask for. On Linux, Dx11 is served by OpenGL ES (the library's
// compatibility mode on EGL) and Dx12 finds no adapter.
enum class BackendKind : uint8_t { Vulkan = 1, Dx12 = 2, Dx11 = 4 };

class BackendSet {
 public:
  constexpr BackendSet() = default;
  constexpr BackendSet(std::initializer_list<BackendKind> kinds) {
    for (BackendKind k : kinds)
      insert(k);
  }
  constexpr BackendSet& insert(BackendKind k) {
    bits_ |= static_cast<uint8_t>(k);
    return *this;
  }
  constexpr bool contains(BackendKind k) const { return (bits_ & static_cast<uint8_t>(k)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr uint8_t bits() const { return bits_; }
  friend constexpr bool operator==(BackendSet, BackendSet) = default;

 private:
  uint8_t bits_ = 0;
};

// The order in which the members of a set are requested until one gives an adapter.
inline constexpr BackendKind kBackendRequestOrder[] = {BackendKind::Vulkan, BackendKind::Dx12,
                                                       BackendKind::Dx11};
// The library back end that serves `kind` on this platform (OpenGLES for Dx11 on Linux).
BackendType library_backend(BackendKind kind);

// Words of the start-up text: "Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu", "Cpu"
// (the library has no virtual type; Unknown reads "Other").
std::string_view device_type_word(AdapterType type);
// "Vulkan", "Dx12", "Dx11"; OpenGL ES reads "Dx11" because it stands in for Direct3D 11 here.
// Back ends the program never selects get their own names ("Gl", "Metal", "Empty", ...).
std::string_view backend_word(BackendType type);

// Texts the set-up stops with; the caller decides to stop.
inline constexpr std::string_view kStopRequestAdapter = "Request adapter";
inline constexpr std::string_view kStopGetPreferredFormat = "Get preferred format";
// "Request device: " + the library's description of the failure.
std::string request_device_stop_text(std::string_view description);

// ---- objects ----

class Instance;
class Adapter;
class Device;

class TextureView
    : public detail::Handle<TextureView, abi::TextureView, &abi::Api::TextureViewAddRef,
                            &abi::Api::TextureViewRelease> {
 public:
  using Handle::Handle;
};

struct TextureViewDesc {
  std::string_view label;
  TextureFormat format = TextureFormat::Undefined;  // Undefined: the texture's
  uint32_t base_mip_level = 0;
  uint32_t mip_level_count = abi::kU32Undefined;  // all
};

class Texture : public detail::Handle<Texture, abi::Texture, &abi::Api::TextureAddRef,
                                      &abi::Api::TextureRelease> {
 public:
  using Handle::Handle;
  // The default view: whole texture, its format and dimension, all aspects.
  TextureView create_view() const;
  TextureView create_view(const TextureViewDesc& desc) const;
};

class Sampler : public detail::Handle<Sampler, abi::Sampler, &abi::Api::SamplerAddRef,
                                      &abi::Api::SamplerRelease> {
 public:
  using Handle::Handle;
};

class Buffer : public detail::Handle<Buffer, abi::Buffer, &abi::Api::BufferAddRef,
                                     &abi::Api::BufferRelease> {
 public:
  using Handle::Handle;
  uint64_t size() const;
  // The mapped bytes (after mapped_at_creation or Device::map_buffer); nullptr if not mapped.
  void* mapped_range(size_t offset = 0, size_t size = abi::kWholeMapSize) const;
  const void* const_mapped_range(size_t offset = 0, size_t size = abi::kWholeMapSize) const;
  void unmap() const;
};

class ShaderModule
    : public detail::Handle<ShaderModule, abi::ShaderModule, &abi::Api::ShaderModuleAddRef,
                            &abi::Api::ShaderModuleRelease> {
 public:
  using Handle::Handle;
};

class BindGroupLayout
    : public detail::Handle<BindGroupLayout, abi::BindGroupLayout, &abi::Api::BindGroupLayoutAddRef,
                            &abi::Api::BindGroupLayoutRelease> {
 public:
  using Handle::Handle;
};

class BindGroup : public detail::Handle<BindGroup, abi::BindGroup, &abi::Api::BindGroupAddRef,
                                        &abi::Api::BindGroupRelease> {
 public:
  using Handle::Handle;
};

class PipelineLayout
    : public detail::Handle<PipelineLayout, abi::PipelineLayout, &abi::Api::PipelineLayoutAddRef,
                            &abi::Api::PipelineLayoutRelease> {
 public:
  using Handle::Handle;
};

class RenderPipeline
    : public detail::Handle<RenderPipeline, abi::RenderPipeline, &abi::Api::RenderPipelineAddRef,
                            &abi::Api::RenderPipelineRelease> {
 public:
  using Handle::Handle;
};

class ComputePipeline
    : public detail::Handle<ComputePipeline, abi::ComputePipeline, &abi::Api::ComputePipelineAddRef,
                            &abi::Api::ComputePipelineRelease> {
 public:
  using Handle::Handle;
};

class CommandBuffer
    : public detail::Handle<CommandBuffer, abi::CommandBuffer, &abi::Api::CommandBufferAddRef,
                            &abi::Api::CommandBufferRelease> {
 public:
  using Handle::Handle;
};

// A render pass being recorded. Ends itself on destruction if `end()` was not called.
class RenderPass {
 public:
  RenderPass() = default;
  explicit RenderPass(abi::RenderPassEncoder raw) : raw_(raw) {}
  RenderPass(RenderPass&& other) noexcept;
  RenderPass& operator=(RenderPass&& other) noexcept;
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;
  ~RenderPass();

  abi::RenderPassEncoder raw() const { return raw_; }
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(uint32_t index, const BindGroup& group,
                      std::span<const uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(uint32_t slot, const Buffer& buffer, uint64_t offset = 0,
                         uint64_t size = kWholeSize);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, uint64_t offset = 0,
                        uint64_t size = kWholeSize);
  void set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void set_viewport(float x, float y, float width, float height, float min_depth = 0.0f,
                    float max_depth = 1.0f);
  void set_blend_constant(const Color& color);
  void draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
            uint32_t first_instance = 0);
  void draw_indexed(uint32_t index_count, uint32_t instance_count = 1, uint32_t first_index = 0,
                    int32_t base_vertex = 0, uint32_t first_instance = 0);
  void end();

 private:
  abi::RenderPassEncoder raw_ = nullptr;
  bool ended_ = false;
};

// A compute pass being recorded. Ends itself on destruction if `end()` was not called.
class ComputePass {
 public:
  ComputePass() = default;
  explicit ComputePass(abi::ComputePassEncoder raw) : raw_(raw) {}
  ComputePass(ComputePass&& other) noexcept;
  ComputePass& operator=(ComputePass&& other) noexcept;
  ComputePass(const ComputePass&) = delete;
  ComputePass& operator=(const ComputePass&) = delete;
  ~ComputePass();

  abi::ComputePassEncoder raw() const { return raw_; }
  void set_pipeline(const ComputePipeline& pipeline);
  void set_bind_group(uint32_t index, const BindGroup& group,
                      std::span<const uint32_t> dynamic_offsets = {});
  void insert_debug_marker(std::string_view marker);
  void dispatch_workgroups(uint32_t x, uint32_t y = 1, uint32_t z = 1);
  void end();

 private:
  abi::ComputePassEncoder raw_ = nullptr;
  bool ended_ = false;
};

struct ColorAttachment {
  const TextureView* view = nullptr;
  const TextureView* resolve_target = nullptr;  // multisample resolve, or none
  LoadOp load = LoadOp::Clear;
  StoreOp store = StoreOp::Store;
  Color clear = {0.0, 0.0, 0.0, 0.0};
};

struct TexelCopyTexture {
  const Texture* texture = nullptr;
  uint32_t mip_level = 0;
  uint32_t x = 0, y = 0;
};
struct TexelCopyBuffer {
  const Buffer* buffer = nullptr;
  uint64_t offset = 0;
  uint32_t bytes_per_row = 0;  // a multiple of 256 for buffer copies
  uint32_t rows_per_image = abi::kU32Undefined;
};

class CommandEncoder
    : public detail::Handle<CommandEncoder, abi::CommandEncoder, &abi::Api::CommandEncoderAddRef,
                            &abi::Api::CommandEncoderRelease> {
 public:
  using Handle::Handle;
  RenderPass begin_render_pass(std::span<const ColorAttachment> attachments,
                               std::string_view label = {});
  RenderPass begin_render_pass(const ColorAttachment& attachment, std::string_view label = {});
  ComputePass begin_compute_pass(std::string_view label = {});
  void copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset,
                             const Buffer& destination, uint64_t destination_offset, uint64_t size);
  void copy_texture_to_buffer(const TexelCopyTexture& source, const TexelCopyBuffer& destination,
                              uint32_t width, uint32_t height);
  void copy_buffer_to_texture(const TexelCopyBuffer& source, const TexelCopyTexture& destination,
                              uint32_t width, uint32_t height);
  // Ends recording; the encoder is spent afterwards.
  CommandBuffer finish(std::string_view label = {});
};

class Queue
    : public detail::Handle<Queue, abi::Queue, &abi::Api::QueueAddRef, &abi::Api::QueueRelease> {
 public:
  using Handle::Handle;
  void submit(CommandBuffer&& commands) const;
  void submit(std::span<CommandBuffer> commands) const;
  void write_buffer(const Buffer& buffer, uint64_t offset, const void* data, size_t size) const;
  template <class T>
  void write_buffer(const Buffer& buffer, uint64_t offset, std::span<const T> values) const {
    write_buffer(buffer, offset, values.data(), values.size_bytes());
  }
  // Writes `width` x `height` texels of a 2-D texture from tightly or loosely packed rows.
  void write_texture(const TexelCopyTexture& destination, const void* data, size_t size,
                     uint32_t bytes_per_row, uint32_t width, uint32_t height) const;
};

// ---- descriptions ----

struct BufferDesc {
  std::string_view label;
  uint64_t usage = 0;  // buffer_usage bits
  uint64_t size = 0;
  bool mapped_at_creation = false;
};

struct TextureDesc {
  std::string_view label;
  uint32_t width = 0;
  uint32_t height = 0;
  TextureFormat format = TextureFormat::Undefined;
  uint64_t usage = texture_usage::RenderAttachment;
  uint32_t sample_count = 1;
  uint32_t mip_level_count = 1;
};

struct SamplerDesc {
  std::string_view label;
  abi::AddressMode address_mode = abi::AddressMode::ClampToEdge;  // u, v and w
  abi::FilterMode mag_filter = abi::FilterMode::Linear;
  abi::FilterMode min_filter = abi::FilterMode::Linear;
  abi::MipmapFilterMode mipmap_filter = abi::MipmapFilterMode::Nearest;
};

enum class BindingKind : uint8_t {
  UniformBuffer,
  StorageBuffer,
  ReadOnlyStorageBuffer,
  FilteringSampler,
  FloatTexture2D,
};
struct BindGroupLayoutEntry {
  uint32_t binding = 0;
  uint64_t visibility = 0;  // shader_stage bits
  BindingKind kind = BindingKind::UniformBuffer;
  bool has_dynamic_offset = false;
  uint64_t min_binding_size = 0;
};
// One resource for a binding: a buffer range, a sampler or a texture view.
struct BindGroupEntry {
  uint32_t binding = 0;
  const Buffer* buffer = nullptr;
  uint64_t offset = 0;
  uint64_t size = kWholeSize;
  const Sampler* sampler = nullptr;
  const TextureView* texture_view = nullptr;
};

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  uint64_t offset = 0;
  uint32_t shader_location = 0;
};
struct VertexBufferLayout {
  uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};
struct BlendComponent {
  BlendOperation operation = BlendOperation::Add;
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::Zero;
};
struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
  // Source replaces destination (one, zero, add) for colour and alpha.
  static constexpr BlendState replace() { return {}; }
  // Straight-alpha "over": colour src-alpha / one-minus-src-alpha, alpha one / one-minus-src-alpha.
  static constexpr BlendState alpha_blending() {
    return {{BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
            {BlendOperation::Add, BlendFactor::One, BlendFactor::OneMinusSrcAlpha}};
  }
};
struct ColorTarget {
  TextureFormat format = TextureFormat::Undefined;
  std::optional<BlendState> blend = BlendState::replace();  // nullopt: no blending
  uint64_t write_mask = abi::kColorWriteAll;
};

struct RenderPipelineDesc {
  std::string_view label;
  // Bind group layouts of the pipeline's own layout (empty: a layout with no groups).
  std::vector<const BindGroupLayout*> bind_group_layouts;
  const ShaderModule* module = nullptr;           // vertex stage
  const ShaderModule* fragment_module = nullptr;  // nullptr: the vertex stage's module
  // One module cannot hold two functions of the same name, so the two stages' entry points
  // must differ when they share a module.
  std::string vertex_entry = "vs_main";
  std::string fragment_entry = "fs_main";
  std::vector<VertexBufferLayout> buffers;
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  IndexFormat strip_index_format = IndexFormat::Undefined;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  uint32_t sample_count = 1;
  uint32_t sample_mask = 0xFFFFFFFFu;
  bool alpha_to_coverage = false;
  std::vector<ColorTarget> targets;
};

struct ComputePipelineDesc {
  std::string_view label;
  std::vector<const BindGroupLayout*> bind_group_layouts;
  const ShaderModule* module = nullptr;
  std::string entry = "main";
};

enum class MapMode : uint8_t { Read = 1, Write = 2 };

// ---- adapter and device ----

struct AdapterInfo {
  std::string vendor;
  std::string architecture;
  std::string device;
  std::string description;
  BackendType backend = BackendType::Undefined;
  AdapterType type = AdapterType::Unknown;
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
};

// The device limits the program asks for (WebGPU's names): maxTextureDimension1D/2D 8192,
// 3D 2048, array layers 256, bind groups 4, dynamic uniform/storage buffers 8/4, sampled textures
// and samplers 16, storage buffers 8, storage textures 8, uniform buffers 12, uniform binding
// 16384, storage binding 134217728, vertex buffers 8, vertex attributes 16, vertex stride 2048,
// uniform/storage offset alignment 256, immediate data 0; every other limit undefined (the
// library's default).
Limits default_limits();
// `wanted` with every maximum lowered and every alignment raised to what `supported` allows.
Limits clamp_limits(const Limits& wanted, const Limits& supported);

struct DeviceOptions {
  std::string_view label;
  // nullopt: default_limits(), clamped to the adapter's.
  std::optional<Limits> required_limits;
  // Request implicit device synchronization when the adapter offers it.
  bool thread_safe = true;
};

struct AdapterOptions {
  abi::PowerPreference power = abi::PowerPreference::LowPower;
  bool force_fallback_adapter = false;
  abi::Surface compatible_surface = nullptr;  // SurfaceTarget::compatible_surface()
};

class Surface : public detail::Handle<Surface, abi::Surface, &abi::Api::SurfaceAddRef,
                                      &abi::Api::SurfaceRelease> {
 public:
  using Handle::Handle;
};

class Instance : public detail::Handle<Instance, abi::Instance, &abi::Api::InstanceAddRef,
                                       &abi::Api::InstanceRelease> {
 public:
  Instance() = default;
  // Takes over one reference to `raw`.
  explicit Instance(abi::Instance raw, BackendSet backends = {})
      : Handle(raw), backends_(backends) {}
  // Loads the library if needed and creates an instance for `backends`.
  static Result<Instance, std::string> create(BackendSet backends);

  BackendSet backends() const { return backends_; }
  // The library's own surface on the window (X11, or the HWND on Windows).
  Surface create_surface(const platform::NativeWindow& window) const;
  // Requests each back end of the set in kBackendRequestOrder until one gives an adapter.
  std::optional<Adapter> request_adapter(const AdapterOptions& options = {}) const;
  void process_events() const;
  // Blocks until `future` completes; false if the wait failed.
  bool wait(abi::Future future) const;
  Instance clone() const;

 private:
  BackendSet backends_;
};

namespace detail {
struct DeviceContext;
}

class Adapter : public detail::Handle<Adapter, abi::Adapter, &abi::Api::AdapterAddRef,
                                      &abi::Api::AdapterRelease> {
 public:
  Adapter() = default;
  Adapter(abi::Adapter raw, Instance instance) : Handle(raw), instance_(std::move(instance)) {}

  AdapterInfo info() const;
  Limits limits() const;
  bool has_feature(abi::FeatureName feature) const;
  // The error is the library's description of why the device was refused.
  Result<Device, std::string> request_device(const DeviceOptions& options = {}) const;

 private:
  Instance instance_;  // for waiting on the request
};

// The logical device. Copies made with `clone()` share the device and its error counter.
// Uncaptured errors are printed on stderr ("GPU error (<type>): <message>") and counted.
class Device {
 public:
  Device() = default;
  Device(Device&&) noexcept;
  Device& operator=(Device&&) noexcept;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device();

  abi::Device raw() const { return raw_; }
  explicit operator bool() const { return raw() != nullptr; }
  Device clone() const;

  Queue queue() const;
  Limits limits() const;
  bool has_feature(abi::FeatureName feature) const;
  // Whether several threads may use this device at once (implicit synchronization granted).
  bool thread_safe() const;
  // Uncaptured errors reported so far, and the last one's message.
  uint64_t error_count() const;
  std::string last_error() const;

  Buffer create_buffer(const BufferDesc& desc) const;
  // A buffer holding `contents` (size rounded up to a multiple of 4).
  Buffer create_buffer_init(std::string_view label, uint64_t usage, const void* contents,
                            size_t size) const;
  Texture create_texture(const TextureDesc& desc) const;
  Sampler create_sampler(const SamplerDesc& desc = {}) const;
  ShaderModule create_shader_module(std::string_view wgsl, std::string_view label = {}) const;
  BindGroupLayout create_bind_group_layout(std::span<const BindGroupLayoutEntry> entries,
                                           std::string_view label = {}) const;
  BindGroup create_bind_group(const BindGroupLayout& layout,
                              std::span<const BindGroupEntry> entries,
                              std::string_view label = {}) const;
  PipelineLayout create_pipeline_layout(std::span<const BindGroupLayout* const> layouts,
                                        std::string_view label = {}) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDesc& desc) const;
  ComputePipeline create_compute_pipeline(const ComputePipelineDesc& desc) const;
  CommandEncoder create_command_encoder(std::string_view label = {}) const;

  // Maps a buffer range and waits for it; the error is the library's message.
  Result<void, std::string> map_buffer(const Buffer& buffer, MapMode mode, uint64_t offset,
                                       uint64_t size) const;
  // Waits until the queue has finished everything submitted so far.
  void wait_idle() const;
  // Delivers finished asynchronous work (buffer maps of the staging belt, errors).
  void process_events() const;

 private:
  friend class Adapter;
  Device(abi::Device raw, std::shared_ptr<detail::DeviceContext> context);
  abi::Device raw_ = nullptr;  // one reference
  std::shared_ptr<detail::DeviceContext> context_;
};

// ---- headless set-up, for tests, benchmarks and tools ----

struct Headless {
  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
  AdapterInfo info;
};
// Instance, adapter (no surface), device with default options and its queue for one back end.
// OpenGL ES without a display needs EGL_PLATFORM=surfaceless in the environment.
Result<Headless, std::string> create_headless(BackendKind backend);

}  // namespace velmora::gpu
