// Instance, adapter and device.
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "etw/console.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/gpu/internal.hpp"

namespace velmora::gpu {

// ---- instance ----

Result<Instance, std::string> Instance::create(BackendSet backends) {
  // load_library must succeed before api() is used, and its error text is passed on unchanged.
  if (auto loaded = load_library(); !loaded) return err(loaded.error());
  // Timed waits let every asynchronous request be waited for in place.
  abi::InstanceDescriptor desc{nullptr, {nullptr, 1, 1}};
  // Creation failure returns a fixed message, because the library gives no reason here.
  abi::Instance raw = api().CreateInstance(&desc);
  if (!raw) return err(std::string("cannot create a GPU instance"));
  return Instance(raw, backends);
}

Instance Instance::clone() const {
  // A null instance clones to null without calling into the library; otherwise the added reference
  // is what the new Instance owns.
  if (raw_) api().InstanceAddRef(raw_);
  return Instance(raw_, backends_);
}

// Uses the HWND source on Windows and the Xlib display and window elsewhere. The source lives on
// the stack, and the descriptor points at it only for the duration of the create call.
Surface Instance::create_surface(const platform::NativeWindow& window) const {
#ifdef _WIN32
  abi::SurfaceSourceWindowsHwnd source{
      {nullptr, abi::SType::SurfaceSourceWindowsHwnd}, window.instance, window.hwnd};
#else
  abi::SurfaceSourceXlibWindow source{
      {nullptr, abi::SType::SurfaceSourceXlibWindow}, window.display, window.window};
#endif
  abi::SurfaceDescriptor desc{&source.chain, abi::null_view()};
  return Surface(api().InstanceCreateSurface(raw_, &desc));
}

void Instance::process_events() const {
  api().InstanceProcessEvents(raw_);
}

bool Instance::wait(abi::Future future) const {
  // Waits on the single future with no timeout. It is true only if the wait reports Success and
  // the library marked this future completed; callers read false as "never answered".
  abi::FutureWaitInfo info{future, 0};
  return api().InstanceWaitAny(raw_, 1, &info, UINT64_MAX) == abi::WaitStatus::Success &&
         info.completed;
}

std::optional<Adapter> Instance::request_adapter(const AdapterOptions& options) const {
  // Tries the back ends in kBackendRequestOrder, skips those not in the instance's set, and
  // returns the first adapter found without trying the rest.
  for (BackendKind kind : kBackendRequestOrder) {
    if (!backends_.contains(kind)) continue;
#ifndef _WIN32
    if (kind == BackendKind::Dx12) continue;  // no Direct3D here
#endif
    abi::RequestAdapterOptions o{};
    o.backend_type = library_backend(kind);
    // OpenGLES, which stands in for Dx11 off Windows, is requested at the compatibility feature
    // level, and every other back end at core.
    o.feature_level = o.backend_type == BackendType::OpenGLES ? abi::FeatureLevel::Compatibility
                                                              : abi::FeatureLevel::Core;
    o.power_preference = options.power;
    o.force_fallback_adapter = options.force_fallback_adapter ? 1 : 0;
    o.compatible_surface = options.compatible_surface;
    abi::Adapter found = nullptr;
    // The callback stores the adapter only on success. WaitAnyOnly makes it run inside wait, so
    // the stack variable found is still alive when it is written.
    abi::RequestAdapterCallbackInfo callback{
        nullptr, abi::CallbackMode::WaitAnyOnly,
        [](abi::RequestStatus status, abi::Adapter adapter, abi::StringView, void* user1, void*) {
          if (status == abi::RequestStatus::Success) *static_cast<abi::Adapter*>(user1) = adapter;
        },
        &found, nullptr};
    const bool answered = wait(api().InstanceRequestAdapter(raw_, &o, callback));
    // The request loaded EGL and the driver.
    if (o.backend_type == BackendType::OpenGLES) keep_gl_libraries_loaded();
    // The adapter holds its own clone of the instance, which keeps the instance referenced for as
    // long as the adapter lives.
    if (answered && found) return Adapter(found, clone());
  }
  return std::nullopt;
}

// ---- adapter ----

AdapterInfo Adapter::info() const {
  abi::AdapterInfo raw{};
  AdapterInfo info;
  // If the query fails, a default AdapterInfo is returned and nothing needs freeing.
  if (api().AdapterGetInfo(raw_, &raw) != abi::Status::Success) return info;
  info.vendor = to_string(raw.vendor);
  info.architecture = to_string(raw.architecture);
  info.device = to_string(raw.device);
  info.description = to_string(raw.description);
  info.backend = raw.backend_type;
  info.type = raw.adapter_type;
  info.vendor_id = raw.vendor_id;
  info.device_id = raw.device_id;
  // The strings were copied by to_string first, because freeing the members releases the storage
  // raw points into.
  api().AdapterInfoFreeMembers(raw);
  return info;
}

Limits Adapter::limits() const {
  Limits l{};
  api().AdapterGetLimits(raw_, &l);
  return l;
}

bool Adapter::has_feature(abi::FeatureName feature) const {
  return api().AdapterHasFeature(raw_, feature) != 0;
}

namespace {

std::string_view error_type_name(abi::ErrorType type) {
  switch (type) {
    case abi::ErrorType::Validation:
      return "Validation";
    case abi::ErrorType::OutOfMemory:
      return "OutOfMemory";
    case abi::ErrorType::Internal:
      return "Internal";
    default:
      return "Unknown";
  }
}

// user1 is the plain context.get() pointer. The context stays alive through the shared_ptr held by
// each Device and the one given to on_device_lost.
void on_uncaptured_error(const abi::Device*, abi::ErrorType type, abi::StringView message,
                         void* user1, void*) {
  auto* context = static_cast<detail::DeviceContext*>(user1);
  std::string text = to_string(message);
  etw::write_console(stderr,
                     "GPU error (" + std::string(error_type_name(type)) + "): " + text + "\n");
  // The count is atomic and the text is replaced under the lock, so last_error() never sees a
  // half-written string.
  context->errors.fetch_add(1);
  std::lock_guard lock(context->last_error_lock);
  context->last_error = std::move(text);
}

void on_device_lost(const abi::Device*, abi::DeviceLostReason reason, abi::StringView message,
                    void* user1, void*) {
  // Owns the context reference given to the library in request_device.
  std::unique_ptr<std::shared_ptr<detail::DeviceContext>> hold(
      static_cast<std::shared_ptr<detail::DeviceContext>*>(user1));
  // Destroyed and CallbackCancelled are not reported; every other reason prints the library's
  // message.
  if (reason != abi::DeviceLostReason::Destroyed &&
      reason != abi::DeviceLostReason::CallbackCancelled)
    etw::write_console(stderr, "GPU device lost: " + to_string(message) + "\n");
}

}  // namespace

Result<Device, std::string> Adapter::request_device(const DeviceOptions& options) const {
  auto context = std::make_shared<detail::DeviceContext>();
  context->instance = instance_.clone();
  // Explicit required limits win; otherwise the defaults are clamped to the adapter. value_or
  // evaluates its argument either way, so the clamp always runs.
  Limits limits = options.required_limits.value_or(clamp_limits(default_limits(), this->limits()));
  std::vector<abi::FeatureName> features;
  // The synchronization feature is requested only when the caller asked for thread safety and the
  // adapter offers it; an unavailable feature is not an error.
  if (options.thread_safe && has_feature(abi::FeatureName::ImplicitDeviceSynchronization))
    features.push_back(abi::FeatureName::ImplicitDeviceSynchronization);

  abi::DeviceDescriptor desc{};
  desc.label = label_view(options.label);
  // features and limits are locals, which is enough because the request is awaited before this
  // function returns.
  desc.required_feature_count = features.size();
  desc.required_features = features.data();
  desc.required_limits = &limits;
  desc.default_queue = {nullptr, abi::null_view()};
  // The heap copy of the context shared_ptr is handed to the library and deleted by
  // on_device_lost. AllowSpontaneous lets that callback fire at any time, not only inside a wait.
  desc.device_lost = {nullptr, abi::CallbackMode::AllowSpontaneous, on_device_lost,
                      new std::shared_ptr<detail::DeviceContext>(context), nullptr};
  desc.uncaptured_error = {nullptr, on_uncaptured_error, context.get(), nullptr};

  struct Outcome {
    abi::Device device = nullptr;
    std::string message;
  } outcome;
  // Outcome records either the device or the failure text; a success with a null device leaves
  // both empty.
  abi::RequestDeviceCallbackInfo callback{nullptr, abi::CallbackMode::WaitAnyOnly,
                                          [](abi::RequestStatus status, abi::Device device,
                                             abi::StringView message, void* user1, void*) {
                                            auto* out = static_cast<Outcome*>(user1);
                                            if (status == abi::RequestStatus::Success)
                                              out->device = device;
                                            else
                                              out->message = to_string(message);
                                          },
                                          &outcome, nullptr};
  if (!instance_.wait(api().AdapterRequestDevice(raw_, &desc, callback)))
    return err(std::string("the device request was never answered"));
  // A failure without a message becomes "unknown error".
  if (!outcome.device)
    return err(outcome.message.empty() ? std::string("unknown error") : outcome.message);
  // Thread safety is decided from what the device actually got, not from what was asked. OpenGLES
  // and OpenGL devices report false even when the feature is present.
  const bool synchronized =
      api().DeviceHasFeature(outcome.device, abi::FeatureName::ImplicitDeviceSynchronization) != 0;
  const BackendType backend = info().backend;
  context->thread_safe =
      synchronized && backend != BackendType::OpenGLES && backend != BackendType::OpenGL;
  return Device(outcome.device, std::move(context));
}

// ---- device ----

Device::Device(abi::Device raw, std::shared_ptr<detail::DeviceContext> context)
    : raw_(raw), context_(std::move(context)) {}

Device::Device(Device&& other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)), context_(std::move(other.context_)) {}

Device& Device::operator=(Device&& other) noexcept {
  if (this != &other) {
    // The current reference is released before the other's is taken; self-assignment changes
    // nothing.
    if (raw_) api().DeviceRelease(raw_);
    raw_ = std::exchange(other.raw_, nullptr);
    context_ = std::move(other.context_);
  }
  return *this;
}

Device::~Device() {
  if (raw_) api().DeviceRelease(raw_);
}

Device Device::clone() const {
  // The clone shares the same context, so error counts and the last error are shared between
  // clones.
  if (raw_) api().DeviceAddRef(raw_);
  return Device(raw_, context_);
}

Queue Device::queue() const {
  return Queue(api().DeviceGetQueue(raw_));
}

Limits Device::limits() const {
  Limits l{};
  api().DeviceGetLimits(raw_, &l);
  return l;
}

bool Device::has_feature(abi::FeatureName feature) const {
  return api().DeviceHasFeature(raw_, feature) != 0;
}

bool Device::thread_safe() const {
  // A Device without a context, such as a moved-from one, reports false, zero and an empty string.
  return context_ && context_->thread_safe;
}
uint64_t Device::error_count() const {
  return context_ ? context_->errors.load() : 0;
}
std::string Device::last_error() const {
  if (!context_) return {};
  std::lock_guard lock(context_->last_error_lock);
  return context_->last_error;
}

Buffer Device::create_buffer(const BufferDesc& desc) const {
  abi::BufferDescriptor d{nullptr, label_view(desc.label), desc.usage, desc.size,
                          desc.mapped_at_creation ? 1u : 0u};
  return Buffer(api().DeviceCreateBuffer(raw_, &d));
}

Buffer Device::create_buffer_init(std::string_view label, uint64_t usage, const void* contents,
                                  size_t size) const {
  // The size is rounded up to a multiple of 4, so 10 becomes 12. A size of 0 gives 0, which is
  // then replaced by 4, so the buffer is never empty.
  const uint64_t padded = (size + 3) / 4 * 4;
  Buffer buffer = create_buffer({label, usage, padded == 0 ? 4 : padded, true});
  // The buffer is mapped at creation. Only size bytes are copied, so the padding is not written,
  // and an empty or failed mapping skips the copy. unmap runs in every case.
  if (void* mapped = buffer.mapped_range(); mapped && size) std::memcpy(mapped, contents, size);
  buffer.unmap();
  return buffer;
}

Texture Device::create_texture(const TextureDesc& desc) const {
  // Always 2D with one layer of depth and no extra view formats; only width, height, format, mips
  // and samples come from desc.
  abi::TextureDescriptor d{nullptr,
                           label_view(desc.label),
                           desc.usage,
                           abi::TextureDimension::D2,
                           {desc.width, desc.height, 1},
                           desc.format,
                           desc.mip_level_count,
                           desc.sample_count,
                           0,
                           nullptr};
  return Texture(api().DeviceCreateTexture(raw_, &d));
}

Sampler Device::create_sampler(const SamplerDesc& desc) const {
  // One address mode is used for all three axes. The LOD range is 0 to 32, there is no comparison,
  // and anisotropy is 1.
  abi::SamplerDescriptor d{nullptr,
                           label_view(desc.label),
                           desc.address_mode,
                           desc.address_mode,
                           desc.address_mode,
                           desc.mag_filter,
                           desc.min_filter,
                           desc.mipmap_filter,
                           0.0f,
                           32.0f,
                           abi::CompareFunction::Undefined,
                           1};
  return Sampler(api().DeviceCreateSampler(raw_, &d));
}

ShaderModule Device::create_shader_module(std::string_view wgsl, std::string_view label) const {
  // The WGSL source is passed as pointer and length, so it needs no terminator. The chained source
  // must outlive the create call, which it does as a local.
  abi::ShaderSourceWgsl source{{nullptr, abi::SType::ShaderSourceWgsl},
                               abi::to_view(wgsl.data(), wgsl.size())};
  abi::ShaderModuleDescriptor d{&source.chain, label_view(label)};
  return ShaderModule(api().DeviceCreateShaderModule(raw_, &d));
}

BindGroupLayout Device::create_bind_group_layout(std::span<const BindGroupLayoutEntry> entries,
                                                 std::string_view label) const {
  std::vector<abi::BindGroupLayoutEntry> raw(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const BindGroupLayoutEntry& e = entries[i];
    abi::BindGroupLayoutEntry& r = raw[i];
    // Zeroing each entry leaves the buffer, sampler and texture parts unused except for the one
    // the kind sets.
    r = {};
    r.binding = e.binding;
    r.visibility = e.visibility;
    switch (e.kind) {
      case BindingKind::UniformBuffer:
      case BindingKind::StorageBuffer:
      case BindingKind::ReadOnlyStorageBuffer:
        r.buffer.type = e.kind == BindingKind::UniformBuffer ? abi::BufferBindingType::Uniform
                        : e.kind == BindingKind::StorageBuffer
                            ? abi::BufferBindingType::Storage
                            : abi::BufferBindingType::ReadOnlyStorage;
        r.buffer.has_dynamic_offset = e.has_dynamic_offset ? 1 : 0;
        r.buffer.min_binding_size = e.min_binding_size;
        break;
      case BindingKind::FilteringSampler:
        r.sampler.type = abi::SamplerBindingType::Filtering;
        break;
      case BindingKind::FloatTexture2D:
        // Float sample type, 2D view, not multisampled.
        r.texture = {nullptr, abi::TextureSampleType::Float, abi::TextureViewDimension::D2, 0};
        break;
    }
  }
  abi::BindGroupLayoutDescriptor d{nullptr, label_view(label), raw.size(), raw.data()};
  return BindGroupLayout(api().DeviceCreateBindGroupLayout(raw_, &d));
}

BindGroup Device::create_bind_group(const BindGroupLayout& layout,
                                    std::span<const BindGroupEntry> entries,
                                    std::string_view label) const {
  std::vector<abi::BindGroupEntry> raw(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const BindGroupEntry& e = entries[i];
    // An absent buffer, sampler or view becomes a null handle, so each entry carries only the
    // resource it binds.
    raw[i] = {nullptr,
              e.binding,
              e.buffer ? e.buffer->raw() : nullptr,
              e.offset,
              e.size,
              e.sampler ? e.sampler->raw() : nullptr,
              e.texture_view ? e.texture_view->raw() : nullptr};
  }
  abi::BindGroupDescriptor d{nullptr, label_view(label), layout.raw(), raw.size(), raw.data()};
  return BindGroup(api().DeviceCreateBindGroup(raw_, &d));
}

PipelineLayout Device::create_pipeline_layout(std::span<const BindGroupLayout* const> layouts,
                                              std::string_view label) const {
  std::vector<abi::BindGroupLayout> raw;
  raw.reserve(layouts.size());
  // Each pointer is dereferenced, so none may be null. Position in the span is the bind group
  // index.
  for (const BindGroupLayout* l : layouts)
    raw.push_back(l->raw());
  abi::PipelineLayoutDescriptor d{nullptr, label_view(label), raw.size(), raw.data(), 0};
  return PipelineLayout(api().DeviceCreatePipelineLayout(raw_, &d));
}

RenderPipeline Device::create_render_pipeline(const RenderPipelineDesc& desc) const {
  // The layout is built per pipeline from desc.bind_group_layouts; only its handle goes into the
  // descriptor.
  PipelineLayout layout = create_pipeline_layout(desc.bind_group_layouts);

  // Attributes get one vector per buffer, and buffers[i] points into attributes[i]. Those vectors
  // must not grow after this loop, or the pointers would dangle.
  std::vector<std::vector<abi::VertexAttribute>> attributes(desc.buffers.size());
  std::vector<abi::VertexBufferLayout> buffers(desc.buffers.size());
  for (size_t i = 0; i < desc.buffers.size(); ++i) {
    for (const VertexAttribute& a : desc.buffers[i].attributes)
      attributes[i].push_back({nullptr, a.format, a.offset, a.shader_location});
    buffers[i] = {nullptr, desc.buffers[i].step_mode, desc.buffers[i].array_stride,
                  attributes[i].size(), attributes[i].data()};
  }

  // blends is sized up front, so &blends[i] stays valid; a target without blending passes null.
  std::vector<abi::BlendState> blends(desc.targets.size());
  std::vector<abi::ColorTargetState> targets(desc.targets.size());
  for (size_t i = 0; i < desc.targets.size(); ++i) {
    const ColorTarget& t = desc.targets[i];
    if (t.blend) {
      blends[i] = {{t.blend->color.operation, t.blend->color.src, t.blend->color.dst},
                   {t.blend->alpha.operation, t.blend->alpha.src, t.blend->alpha.dst}};
    }
    targets[i] = {nullptr, t.format, t.blend ? &blends[i] : nullptr, t.write_mask};
  }

  // With no separate fragment module, the vertex module also supplies the fragment entry point.
  const ShaderModule* fragment_module = desc.fragment_module ? desc.fragment_module : desc.module;
  abi::FragmentState fragment{nullptr,
                              fragment_module->raw(),
                              abi::to_view(desc.fragment_entry.data(), desc.fragment_entry.size()),
                              0,
                              nullptr,
                              targets.size(),
                              targets.data()};
  abi::RenderPipelineDescriptor d{};
  d.label = label_view(desc.label);
  d.layout = layout.raw();
  d.vertex = {nullptr,
              desc.module->raw(),
              abi::to_view(desc.vertex_entry.data(), desc.vertex_entry.size()),
              0,
              nullptr,
              buffers.size(),
              buffers.data()};
  d.primitive = {nullptr,         desc.topology,  desc.strip_index_format,
                 desc.front_face, desc.cull_mode, 0};
  d.depth_stencil = nullptr;
  d.multisample = {nullptr, desc.sample_count, desc.sample_mask, desc.alpha_to_coverage ? 1u : 0u};
  // With no colour targets, the pipeline has no fragment stage, and depth-stencil is always off.
  d.fragment = targets.empty() ? nullptr : &fragment;
  return RenderPipeline(api().DeviceCreateRenderPipeline(raw_, &d));
}

ComputePipeline Device::create_compute_pipeline(const ComputePipelineDesc& desc) const {
  PipelineLayout layout = create_pipeline_layout(desc.bind_group_layouts);
  // The compute stage uses desc.module with the named entry point and no constants.
  abi::ComputePipelineDescriptor d{
      nullptr,
      label_view(desc.label),
      layout.raw(),
      {nullptr, desc.module->raw(), abi::to_view(desc.entry.data(), desc.entry.size()), 0,
       nullptr}};
  return ComputePipeline(api().DeviceCreateComputePipeline(raw_, &d));
}

CommandEncoder Device::create_command_encoder(std::string_view label) const {
  abi::CommandEncoderDescriptor d{nullptr, label_view(label)};
  return CommandEncoder(api().DeviceCreateCommandEncoder(raw_, &d));
}

Result<void, std::string> Device::map_buffer(const Buffer& buffer, MapMode mode, uint64_t offset,
                                             uint64_t size) const {
  struct Outcome {
    abi::MapStatus status = abi::MapStatus::Error;
    std::string message;
  } outcome;
  // WaitAnyOnly runs the callback inside wait, so outcome on the stack is still alive. Its Error
  // default applies if the callback never writes.
  abi::BufferMapCallbackInfo callback{
      nullptr, abi::CallbackMode::WaitAnyOnly,
      [](abi::MapStatus status, abi::StringView message, void* user1, void*) {
        auto* out = static_cast<Outcome*>(user1);
        out->status = status;
        out->message = to_string(message);
      },
      &outcome, nullptr};
  // MapMode selects read or write only; the two are never combined.
  const uint64_t bits = mode == MapMode::Read ? abi::map_mode::Read : abi::map_mode::Write;
  if (!context_->instance.wait(
          api().BufferMapAsync(buffer.raw(), bits, offset, static_cast<size_t>(size), callback)))
    return err(std::string("the buffer map was never answered"));
  if (outcome.status != abi::MapStatus::Success)
    return err(outcome.message.empty() ? std::string("buffer map failed") : outcome.message);
  return {};
}

void Device::wait_idle() const {
  Queue q = queue();
  // The work-done status is ignored, and so is the result of wait; this only blocks until the
  // queue reports.
  abi::QueueWorkDoneCallbackInfo callback{
      nullptr, abi::CallbackMode::WaitAnyOnly,
      [](abi::QueueWorkDoneStatus, abi::StringView, void*, void*) {}, nullptr, nullptr};
  context_->instance.wait(api().QueueOnSubmittedWorkDone(q.raw(), callback));
}

void Device::process_events() const {
  // A Device without a context does nothing.
  if (context_) context_->instance.process_events();
}

// ---- headless ----

Result<Headless, std::string> create_headless(BackendKind backend) {
  // The instance is limited to the one requested back end; the adapter and device use default
  // options.
  auto instance = Instance::create({backend});
  if (!instance) return err(instance.error());
  std::optional<Adapter> adapter = instance.value().request_adapter();
  if (!adapter) return err(std::string(kStopRequestAdapter));
  auto device = adapter->request_device();
  // Errors use the start-up stop texts, kStopRequestAdapter or "Request device: " plus the reason.
  if (!device) return err(request_device_stop_text(device.error()));
  Headless h;
  // The info and queue are read before the adapter and device are moved into the result.
  h.info = adapter->info();
  h.queue = device.value().queue();
  h.device = std::move(device.value());
  h.adapter = std::move(*adapter);
  h.instance = std::move(instance.value());
  return h;
}

}  // namespace velmora::gpu
