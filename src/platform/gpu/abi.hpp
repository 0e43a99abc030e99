/*
 * Declares C-layout mirrors of the WebGPU types that the rest of the GPU code passes across the
 * library boundary, plus an X-macro list of entry points and the Api record of function pointers
 * it expands into. Callers fill descriptor records, hang extension records off their next pointers
 * through ChainedStruct, and hand them by pointer to the matching Api member. Asynchronous calls
 * return a Future and later report through a callback record carrying a mode and two user
 * pointers. Enumerations are fixed at uint32_t and flag sets at uint64_t, so every field keeps the
 * width the library expects.
 */
#pragma once
// Our declarations of the part of the WebGPU C interface that Velmora calls, as the pinned Dawn
// build (libwebgpu_wrapper.so, webgpu_wrapper.dll) implements it. Only the layouts and numeric
// values have to agree with the library; the names are ours. Every entry point is looked up by its
// exported name at run time, so nothing links against the library. tests/platform/gpu_abi_test.cpp
// checks sizes, values and callback user data against the binary before any other GPU test runs.

#include <cstddef>
#include <cstdint>

namespace velmora::gpu::abi {

using Bool = uint32_t;
// Paired with non-null data it tells the library to read up to the terminating NUL; paired with
// nullptr it marks an absent string.
inline constexpr size_t kStrlen = SIZE_MAX;         // "null-terminated" string length
// Passed as a size argument, such as the last parameter of SetVertexBuffer or SetIndexBuffer or
// BindGroupEntry.size, to cover everything from the offset to the end of the buffer.
inline constexpr uint64_t kWholeSize = UINT64_MAX;  // rest of the buffer
// Kept separate from kWholeSize because BufferMapAsync and the mapped-range getters take their
// offset and size as size_t, not uint64_t.
inline constexpr size_t kWholeMapSize = SIZE_MAX;
// Goes into RenderPassColorAttachment.depth_slice for non-3D views,
// TexelCopyBufferLayout.rows_per_image, and the mip and layer counts of TextureViewDescriptor,
// where it lets the library derive the value.
inline constexpr uint32_t kU32Undefined = UINT32_MAX;  // depth slice, rows per image, counts

// Opaque objects.
using Instance = struct InstanceObj*;
using Adapter = struct AdapterObj*;
using Device = struct DeviceObj*;
using Queue = struct QueueObj*;
using Surface = struct SurfaceObj*;
using Buffer = struct BufferObj*;
using Texture = struct TextureObj*;
using TextureView = struct TextureViewObj*;
using Sampler = struct SamplerObj*;
using ShaderModule = struct ShaderModuleObj*;
using BindGroupLayout = struct BindGroupLayoutObj*;
using BindGroup = struct BindGroupObj*;
using PipelineLayout = struct PipelineLayoutObj*;
using RenderPipeline = struct RenderPipelineObj*;
using ComputePipeline = struct ComputePipelineObj*;
using CommandEncoder = struct CommandEncoderObj*;
using CommandBuffer = struct CommandBufferObj*;
using RenderPassEncoder = struct RenderPassEncoderObj*;
using ComputePassEncoder = struct ComputePassEncoderObj*;

// ---- enumerations (numbering of this library revision) ----
enum class SType : uint32_t {
  // Written into ChainedStruct.s_type so the library can tell which extension record a next
  // pointer leads to.
  ShaderSourceWgsl = 2,
  SurfaceSourceWindowsHwnd = 5,
  SurfaceSourceXlibWindow = 6,
};
// WaitAnyOnly fires a callback only inside InstanceWaitAny; AllowProcessEvents also lets
// InstanceProcessEvents fire it; AllowSpontaneous lets the library call it at any time on any
// thread, so its user data must be ready for that.
enum class CallbackMode : uint32_t {
  WaitAnyOnly = 1,
  AllowProcessEvents = 2,
  AllowSpontaneous = 3
};
enum class PowerPreference : uint32_t { Undefined = 0, LowPower = 1, HighPerformance = 2 };
// Both a request, in RequestAdapterOptions.backend_type, and a report, in
// AdapterInfo.backend_type; Undefined in the request leaves the choice to the library.
enum class BackendType : uint32_t {
  Undefined = 0,
  Null = 1,
  WebGpu = 2,
  D3D11 = 3,
  D3D12 = 4,
  Metal = 5,
  Vulkan = 6,
  OpenGL = 7,
  OpenGLES = 8,
};
enum class AdapterType : uint32_t { DiscreteGpu = 1, IntegratedGpu = 2, Cpu = 3, Unknown = 4 };
// Chosen in RequestAdapterOptions; Compatibility asks for an adapter usable on more restricted
// hardware.
enum class FeatureLevel : uint32_t { Undefined = 0, Compatibility = 1, Core = 2 };
// Returned by the getters AdapterGetInfo, AdapterGetLimits, DeviceGetLimits and
// SurfaceGetCapabilities.
enum class Status : uint32_t { Success = 1, Error = 2 };
// First argument of the adapter and device request callbacks; the handle passed with it is only
// meant to be used when it is Success.
enum class RequestStatus : uint32_t {
  Success = 1,
  CallbackCancelled = 2,
  Unavailable = 3,
  Error = 4
};
// Delivered to BufferMapCallback; the range from BufferGetMappedRange or BufferGetConstMappedRange
// is only readable after Success.
enum class MapStatus : uint32_t { Success = 1, CallbackCancelled = 2, Error = 3, Aborted = 4 };
// Returned by InstanceWaitAny; TimedOut means the uint64_t timeout ran out before any listed
// future completed.
enum class WaitStatus : uint32_t { Success = 1, TimedOut = 2, Error = 3 };
enum class QueueWorkDoneStatus : uint32_t { Success = 1, CallbackCancelled = 2, Error = 3 };
// Reported to UncapturedErrorCallback for errors that were not caught elsewhere.
enum class ErrorType : uint32_t {
  NoError = 1,
  Validation = 2,
  OutOfMemory = 3,
  Internal = 4,
  Unknown = 5
};
// Reported to DeviceLostCallback; Destroyed covers a device ended by the program itself, while
// Unknown comes from the driver or system side.
enum class DeviceLostReason : uint32_t {
  Unknown = 1,
  Destroyed = 2,
  CallbackCancelled = 3,
  FailedCreation = 4
};
// Listed in SupportedFeatures and DeviceDescriptor.required_features, and tested with
// AdapterHasFeature and DeviceHasFeature before asking for it.
enum class FeatureName : uint32_t {
  // Dawn's own feature: the device locks itself, so several threads may use it at once.
  ImplicitDeviceSynchronization = 0x50004,
};
// The Srgb variants encode linear shader output to sRGB on write and decode on sampling; a
// surface's usable formats come from SurfaceCapabilities.formats.
enum class TextureFormat : uint32_t {
  Undefined = 0,
  R8Unorm = 0x01,
  RGBA8Unorm = 0x12,
  RGBA8UnormSrgb = 0x13,
  BGRA8Unorm = 0x17,
  BGRA8UnormSrgb = 0x18,
};
// Used in VertexAttribute; Unorm8x4 reads four bytes as floats from 0 to 1, while Uint8x4 keeps
// them as integers.
enum class VertexFormat : uint32_t {
  Uint8x4 = 0x03,
  Unorm8x4 = 0x09,
  Uint16 = 0x0D,
  Float32 = 0x1C,
  Float32x2 = 0x1D,
  Float32x3 = 0x1E,
  Float32x4 = 0x1F,
  Uint32 = 0x20,
};
// Vertex advances the buffer once per vertex, Instance once per drawn instance.
enum class VertexStepMode : uint32_t { Undefined = 0, Vertex = 1, Instance = 2 };
enum class PrimitiveTopology : uint32_t {
  Undefined = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
};
// Used by RenderPassEncoderSetIndexBuffer, and by PrimitiveState.strip_index_format, which matters
// only for strip topologies.
enum class IndexFormat : uint32_t { Undefined = 0, Uint16 = 1, Uint32 = 2 };
enum class FrontFace : uint32_t { Undefined = 0, Ccw = 1, Cw = 2 };
enum class CullMode : uint32_t { Undefined = 0, None = 1, Front = 2, Back = 3 };
// Within a BlendComponent the result is src*src_factor combined with dst*dst_factor by this
// operation; Min and Max ignore the factors.
enum class BlendOperation : uint32_t {
  Undefined = 0,
  Add = 1,
  Subtract = 2,
  ReverseSubtract = 3,
  Min = 4,
  Max = 5
};
// With SrcAlpha and OneMinusSrcAlpha and a source alpha of 0.25, Add gives 0.25*src + 0.75*dst.
enum class BlendFactor : uint32_t {
  Undefined = 0,
  Zero = 1,
  One = 2,
  Src = 3,
  OneMinusSrc = 4,
  SrcAlpha = 5,
  OneMinusSrcAlpha = 6,
  Dst = 7,
  OneMinusDst = 8,
  DstAlpha = 9,
  OneMinusDstAlpha = 10,
};
// Clear fills the attachment with RenderPassColorAttachment.clear_value at pass start; Load keeps
// what was there.
enum class LoadOp : uint32_t { Undefined = 0, Load = 1, Clear = 2 };
// Discard lets the pass results be dropped after the pass; Store keeps them for later reads or
// presentation.
enum class StoreOp : uint32_t { Undefined = 0, Store = 1, Discard = 2 };
enum class TextureDimension : uint32_t { Undefined = 0, D1 = 1, D2 = 2, D3 = 3 };
// Only the view dimensions used here are declared; TextureDimension's D3 has no view counterpart
// in this set.
enum class TextureViewDimension : uint32_t { Undefined = 0, D1 = 1, D2 = 2, D2Array = 3 };
enum class TextureAspect : uint32_t { Undefined = 0, All = 1 };
// BindingNotUsed is 0 in this and the three binding-type enums after it, so a zero-filled
// BindGroupLayoutEntry marks each kind of binding unused and only the one set kind counts;
// Undefined asks for that kind's default.
enum class BufferBindingType : uint32_t {
  BindingNotUsed = 0,
  Undefined = 1,
  Uniform = 2,
  Storage = 3,
  ReadOnlyStorage = 4,
};
enum class SamplerBindingType : uint32_t {
  BindingNotUsed = 0,
  Undefined = 1,
  Filtering = 2,
  NonFiltering = 3,
  Comparison = 4,
};
enum class TextureSampleType : uint32_t {
  BindingNotUsed = 0,
  Undefined = 1,
  Float = 2,
  UnfilterableFloat = 3,
  Depth = 4,
  Sint = 5,
  Uint = 6,
};
// Only the unused value is declared, enough to zero the storage-texture part of a layout entry.
enum class StorageTextureAccess : uint32_t { BindingNotUsed = 0 };
enum class AddressMode : uint32_t { Undefined = 0, ClampToEdge = 1, Repeat = 2, MirrorRepeat = 3 };
enum class FilterMode : uint32_t { Undefined = 0, Nearest = 1, Linear = 2 };
enum class MipmapFilterMode : uint32_t { Undefined = 0, Nearest = 1, Linear = 2 };
// Only Undefined is declared, so samplers built with it do no depth comparison.
enum class CompareFunction : uint32_t { Undefined = 0 };
// Fifo waits for the display's refresh and never tears; Immediate presents at once and may tear;
// Mailbox replaces a waiting frame with the newest one.
enum class PresentMode : uint32_t {
  Undefined = 0,
  Fifo = 1,
  FifoRelaxed = 2,
  Immediate = 3,
  Mailbox = 4
};
// Auto lets the library choose among those listed in SurfaceCapabilities.alpha_modes.
enum class CompositeAlphaMode : uint32_t {
  Auto = 0,
  Opaque = 1,
  Premultiplied = 2,
  Unpremultiplied = 3,
  Inherit = 4,
};
// Filled into SurfaceTexture by SurfaceGetCurrentTexture; the texture is only meant to be used
// with one of the two Success values.
enum class SurfaceStatus : uint32_t {
  SuccessOptimal = 1,
  SuccessSuboptimal = 2,
  Timeout = 3,
  Outdated = 4,
  Lost = 5,
  Error = 6,
};

// 64-bit flag sets.
namespace buffer_usage {
// Combined with bitwise OR into BufferDescriptor.usage; a vertex buffer filled by QueueWriteBuffer
// needs Vertex | CopyDst, which is 0x28.
inline constexpr uint64_t MapRead = 0x1, MapWrite = 0x2, CopySrc = 0x4, CopyDst = 0x8, Index = 0x10,
                          Vertex = 0x20, Uniform = 0x40, Storage = 0x80, Indirect = 0x100;
}
namespace texture_usage {
// ORed into TextureDescriptor.usage and SurfaceConfiguration.usage; a target that is also sampled
// uses RenderAttachment | TextureBinding, 0x14.
inline constexpr uint64_t None = 0x0, CopySrc = 0x1, CopyDst = 0x2, TextureBinding = 0x4,
                          StorageBinding = 0x8, RenderAttachment = 0x10;
}
namespace shader_stage {
// ORed into BindGroupLayoutEntry.visibility; a binding seen by both render stages uses Vertex |
// Fragment, 0x3.
inline constexpr uint64_t Vertex = 0x1, Fragment = 0x2, Compute = 0x4;
}
namespace map_mode {
// The uint64_t mode argument of BufferMapAsync; the buffer needs the matching MapRead or MapWrite
// usage.
inline constexpr uint64_t Read = 0x1, Write = 0x2;
}
// Sets all four channel bits of ColorTargetState.write_mask, so red, green, blue and alpha are all
// written.
inline constexpr uint64_t kColorWriteAll = 0xF;

// ---- records ----
struct StringView {
  // Need not point at NUL-terminated text unless length is kStrlen.
  const char* data;
  // Byte count without a terminator; kStrlen means scan for one.
  size_t length;
};
// An extension record puts this as its first member, so its address can be passed wherever a const
// ChainedStruct* next is taken; next then links to further extensions or is nullptr.
struct ChainedStruct {
  const ChainedStruct* next;
  SType s_type;
};
// The writable form used by records the library fills in, such as AdapterInfo, Limits and
// SurfaceCapabilities.
struct ChainedStructOut {
  ChainedStructOut* next;
  SType s_type;
};
// Returned by each asynchronous call; the id is what InstanceWaitAny matches in its FutureWaitInfo
// array.
struct Future {
  uint64_t id;
};
// The library sets completed for each entry whose future finished during the wait.
struct FutureWaitInfo {
  Future future;
  Bool completed;
};

// Requested in InstanceDescriptor; timed_wait_any_enable is needed before InstanceWaitAny is
// called with a non-zero timeout, and max_count caps how many futures one call may wait on.
struct InstanceCapabilities {
  ChainedStructOut* next;
  Bool timed_wait_any_enable;
  size_t timed_wait_any_max_count;
};
struct InstanceDescriptor {
  const ChainedStruct* next;
  InstanceCapabilities capabilities;
};

using RequestAdapterCallback = void (*)(RequestStatus, Adapter, StringView message, void* user1,
                                        void* user2);
using RequestDeviceCallback = void (*)(RequestStatus, Device, StringView message, void* user1,
                                       void* user2);
using DeviceLostCallback = void (*)(const Device*, DeviceLostReason, StringView message,
                                    void* user1, void* user2);
using UncapturedErrorCallback = void (*)(const Device*, ErrorType, StringView message, void* user1,
                                         void* user2);
using BufferMapCallback = void (*)(MapStatus, StringView message, void* user1, void* user2);
using QueueWorkDoneCallback = void (*)(QueueWorkDoneStatus, StringView message, void* user1,
                                       void* user2);

// user1 and user2 are handed back unchanged to the callback, which is how it reaches caller state;
// mode sets when it may run.
struct RequestAdapterCallbackInfo {
  const ChainedStruct* next;
  CallbackMode mode;
  RequestAdapterCallback callback;
  void* user1;
  void* user2;
};
struct RequestDeviceCallbackInfo {
  const ChainedStruct* next;
  CallbackMode mode;
  RequestDeviceCallback callback;
  void* user1;
  void* user2;
};
struct DeviceLostCallbackInfo {
  const ChainedStruct* next;
  CallbackMode mode;
  DeviceLostCallback callback;
  void* user1;
  void* user2;
};
// Unlike its neighbours it has no mode field, so callback and user pointers sit one field earlier;
// copying the other records' layout here would shift them.
struct UncapturedErrorCallbackInfo {
  const ChainedStruct* next;
  UncapturedErrorCallback callback;
  void* user1;
  void* user2;
};
struct BufferMapCallbackInfo {
  const ChainedStruct* next;
  CallbackMode mode;
  BufferMapCallback callback;
  void* user1;
  void* user2;
};
struct QueueWorkDoneCallbackInfo {
  const ChainedStruct* next;
  CallbackMode mode;
  QueueWorkDoneCallback callback;
  void* user1;
  void* user2;
};

// compatible_surface, when not nullptr, limits the choice to adapters that can present to that
// surface.
struct RequestAdapterOptions {
  const ChainedStruct* next;
  FeatureLevel feature_level;
  PowerPreference power_preference;
  Bool force_fallback_adapter;
  BackendType backend_type;
  Surface compatible_surface;
};
// The string views point into memory the library owns; AdapterInfoFreeMembers, taking the record
// by value, releases them once the caller is done reading.
struct AdapterInfo {
  ChainedStructOut* next;
  StringView vendor;
  StringView architecture;
  StringView device;
  StringView description;
  BackendType backend_type;
  AdapterType adapter_type;
  uint32_t vendor_id;
  uint32_t device_id;
  uint32_t subgroup_min_size;
  uint32_t subgroup_max_size;
};
// Filled by AdapterGetLimits and DeviceGetLimits, and pointed to by
// DeviceDescriptor.required_limits; the mix of uint32_t and uint64_t fields sets padding, so the
// order cannot change.
struct Limits {
  ChainedStructOut* next;
  uint32_t max_texture_dimension_1d;
  uint32_t max_texture_dimension_2d;
  uint32_t max_texture_dimension_3d;
  uint32_t max_texture_array_layers;
  uint32_t max_bind_groups;
  uint32_t max_bind_groups_plus_vertex_buffers;
  uint32_t max_bindings_per_bind_group;
  uint32_t max_dynamic_uniform_buffers_per_pipeline_layout;
  uint32_t max_dynamic_storage_buffers_per_pipeline_layout;
  uint32_t max_sampled_textures_per_shader_stage;
  uint32_t max_samplers_per_shader_stage;
  uint32_t max_storage_buffers_per_shader_stage;
  uint32_t max_storage_textures_per_shader_stage;
  uint32_t max_uniform_buffers_per_shader_stage;
  uint64_t max_uniform_buffer_binding_size;
  uint64_t max_storage_buffer_binding_size;
  uint32_t min_uniform_buffer_offset_alignment;
  uint32_t min_storage_buffer_offset_alignment;
  uint32_t max_vertex_buffers;
  uint64_t max_buffer_size;
  uint32_t max_vertex_attributes;
  uint32_t max_vertex_buffer_array_stride;
  uint32_t max_inter_stage_shader_variables;
  uint32_t max_color_attachments;
  uint32_t max_color_attachment_bytes_per_sample;
  uint32_t max_compute_workgroup_storage_size;
  uint32_t max_compute_invocations_per_workgroup;
  uint32_t max_compute_workgroup_size_x;
  uint32_t max_compute_workgroup_size_y;
  uint32_t max_compute_workgroup_size_z;
  uint32_t max_compute_workgroups_per_dimension;
  uint32_t max_immediate_size;
};
// features points into library memory holding count entries.
struct SupportedFeatures {
  size_t count;
  const FeatureName* features;
};
struct QueueDescriptor {
  const ChainedStruct* next;
  StringView label;
};
// Carries the lost and uncaptured-error callbacks by value, so they are fixed when the device is
// created; a nullptr required_limits asks for default limits.
struct DeviceDescriptor {
  const ChainedStruct* next;
  StringView label;
  size_t required_feature_count;
  const FeatureName* required_features;
  const Limits* required_limits;
  QueueDescriptor default_queue;
  DeviceLostCallbackInfo device_lost;
  UncapturedErrorCallbackInfo uncaptured_error;
};

// With mapped_at_creation set, the buffer starts mapped for writing and size is expected to be a
// multiple of 4.
struct BufferDescriptor {
  const ChainedStruct* next;
  StringView label;
  uint64_t usage;
  uint64_t size;
  Bool mapped_at_creation;
};
// For a 2D texture depth_or_array_layers is the layer count, 1 for a single image.
struct Extent3D {
  uint32_t width;
  uint32_t height;
  uint32_t depth_or_array_layers;
};
struct Origin3D {
  uint32_t x;
  uint32_t y;
  uint32_t z;
};
// view_formats lists other formats, such as the sRGB twin, that views of this texture may use.
struct TextureDescriptor {
  const ChainedStruct* next;
  StringView label;
  uint64_t usage;
  TextureDimension dimension;
  Extent3D size;
  TextureFormat format;
  uint32_t mip_level_count;
  uint32_t sample_count;
  size_t view_format_count;
  const TextureFormat* view_formats;
};
// usage may narrow the texture's usage for this view; 0 keeps the texture's own.
struct TextureViewDescriptor {
  const ChainedStruct* next;
  StringView label;
  TextureFormat format;
  TextureViewDimension dimension;
  uint32_t base_mip_level;
  uint32_t mip_level_count;
  uint32_t base_array_layer;
  uint32_t array_layer_count;
  TextureAspect aspect;
  uint64_t usage;
};
// Mip filtering only applies between lod_min_clamp and lod_max_clamp; max_anisotropy 1 turns
// anisotropic filtering off.
struct SamplerDescriptor {
  const ChainedStruct* next;
  StringView label;
  AddressMode address_mode_u;
  AddressMode address_mode_v;
  AddressMode address_mode_w;
  FilterMode mag_filter;
  FilterMode min_filter;
  MipmapFilterMode mipmap_filter;
  float lod_min_clamp;
  float lod_max_clamp;
  CompareFunction compare;
  uint16_t max_anisotropy;
};

// chain.s_type is ShaderSourceWgsl and ShaderModuleDescriptor.next points at chain, which carries
// the code; the module descriptor itself holds only a label.
struct ShaderSourceWgsl {
  ChainedStruct chain;
  StringView code;
};
struct ShaderModuleDescriptor {
  const ChainedStruct* next;
  StringView label;
};

// key names a pipeline-overridable constant in the shader; value is converted to that constant's
// type.
struct ConstantEntry {
  const ChainedStruct* next;
  StringView key;
  double value;
};
// offset is in bytes inside one vertex; a Float32x2 position at 0 and an Unorm8x4 colour at 8 give
// an array_stride of 12.
struct VertexAttribute {
  const ChainedStruct* next;
  VertexFormat format;
  uint64_t offset;
  uint32_t shader_location;
};
// array_stride is the distance in bytes from one vertex, or instance, to the next.
struct VertexBufferLayout {
  const ChainedStruct* next;
  VertexStepMode step_mode;
  uint64_t array_stride;
  size_t attribute_count;
  const VertexAttribute* attributes;
};
struct VertexState {
  const ChainedStruct* next;
  ShaderModule module;
  StringView entry_point;
  size_t constant_count;
  const ConstantEntry* constants;
  size_t buffer_count;
  const VertexBufferLayout* buffers;
};
// strip_index_format stays Undefined unless the topology is a strip drawn with indices.
struct PrimitiveState {
  const ChainedStruct* next;
  PrimitiveTopology topology;
  IndexFormat strip_index_format;
  FrontFace front_face;
  CullMode cull_mode;
  Bool unclipped_depth;
};
// count 1 means no multisampling; mask 0xFFFFFFFF keeps every sample.
struct MultisampleState {
  const ChainedStruct* next;
  uint32_t count;
  uint32_t mask;
  Bool alpha_to_coverage_enabled;
};
struct BlendComponent {
  BlendOperation operation;
  BlendFactor src_factor;
  BlendFactor dst_factor;
};
struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};
// A nullptr blend writes the shader output as is, replacing the target's contents.
struct ColorTargetState {
  const ChainedStruct* next;
  TextureFormat format;
  const BlendState* blend;
  uint64_t write_mask;
};
struct FragmentState {
  const ChainedStruct* next;
  ShaderModule module;
  StringView entry_point;
  size_t constant_count;
  const ConstantEntry* constants;
  size_t target_count;
  const ColorTargetState* targets;
};
// depth_stencil is untyped because no depth-stencil record is declared here, so nullptr is the
// value it can hold; a nullptr layout asks the library to derive one from the shaders.
struct RenderPipelineDescriptor {
  const ChainedStruct* next;
  StringView label;
  PipelineLayout layout;
  VertexState vertex;
  PrimitiveState primitive;
  const void* depth_stencil;
  MultisampleState multisample;
  const FragmentState* fragment;
};
struct ComputeState {
  const ChainedStruct* next;
  ShaderModule module;
  StringView entry_point;
  size_t constant_count;
  const ConstantEntry* constants;
};
// Like the render pipeline, a nullptr layout lets the library derive the bind group layouts.
struct ComputePipelineDescriptor {
  const ChainedStruct* next;
  StringView label;
  PipelineLayout layout;
  ComputeState compute;
};

// Dynamic offsets for a binding with has_dynamic_offset are supplied later through the count and
// uint32_t array of SetBindGroup; min_binding_size 0 skips the size check at layout time.
struct BufferBindingLayout {
  const ChainedStruct* next;
  BufferBindingType type;
  Bool has_dynamic_offset;
  uint64_t min_binding_size;
};
struct SamplerBindingLayout {
  const ChainedStruct* next;
  SamplerBindingType type;
};
struct TextureBindingLayout {
  const ChainedStruct* next;
  TextureSampleType sample_type;
  TextureViewDimension view_dimension;
  Bool multisampled;
};
struct StorageTextureBindingLayout {
  const ChainedStruct* next;
  StorageTextureAccess access;
  TextureFormat format;
  TextureViewDimension view_dimension;
};
// Exactly one of buffer, sampler, texture and storage_texture is set to a used type; the rest stay
// zero. binding_array_size 0 declares a single binding.
struct BindGroupLayoutEntry {
  const ChainedStruct* next;
  uint32_t binding;
  uint64_t visibility;
  uint32_t binding_array_size;
  BufferBindingLayout buffer;
  SamplerBindingLayout sampler;
  TextureBindingLayout texture;
  StorageTextureBindingLayout storage_texture;
};
struct BindGroupLayoutDescriptor {
  const ChainedStruct* next;
  StringView label;
  size_t entry_count;
  const BindGroupLayoutEntry* entries;
};
// Exactly one of buffer, sampler and texture_view is set, matching the layout entry with the same
// binding; size may be kWholeSize.
struct BindGroupEntry {
  const ChainedStruct* next;
  uint32_t binding;
  Buffer buffer;
  uint64_t offset;
  uint64_t size;
  Sampler sampler;
  TextureView texture_view;
};
struct BindGroupDescriptor {
  const ChainedStruct* next;
  StringView label;
  BindGroupLayout layout;
  size_t entry_count;
  const BindGroupEntry* entries;
};
// immediate_size 0 declares no immediate data for the pipeline.
struct PipelineLayoutDescriptor {
  const ChainedStruct* next;
  StringView label;
  size_t bind_group_layout_count;
  const BindGroupLayout* bind_group_layouts;
  uint32_t immediate_size;
};

struct CommandEncoderDescriptor {
  const ChainedStruct* next;
  StringView label;
};
struct CommandBufferDescriptor {
  const ChainedStruct* next;
  StringView label;
};
// Components are doubles here even though attachments store smaller formats; the library converts
// them.
struct Color {
  double r;
  double g;
  double b;
  double a;
};
// depth_slice is kU32Undefined unless view is a 3D texture view; resolve_target stays nullptr
// without multisampling.
struct RenderPassColorAttachment {
  const ChainedStruct* next;
  TextureView view;
  uint32_t depth_slice;
  TextureView resolve_target;
  LoadOp load_op;
  StoreOp store_op;
  Color clear_value;
};
// The untyped pointers are left nullptr: no depth-stencil attachment, occlusion queries or
// timestamps are used through these declarations.
struct RenderPassDescriptor {
  const ChainedStruct* next;
  StringView label;
  size_t color_attachment_count;
  const RenderPassColorAttachment* color_attachments;
  const void* depth_stencil_attachment;
  void* occlusion_query_set;
  const void* timestamp_writes;
};
struct ComputePassDescriptor {
  const ChainedStruct* next;
  StringView label;
  const void* timestamp_writes;
};
// For copies between a buffer and a texture bytes_per_row must be a multiple of 256: a 100-pixel
// RGBA8 row is 400 bytes, padded to 512; QueueWriteTexture has no such alignment rule.
struct TexelCopyBufferLayout {
  uint64_t offset;
  uint32_t bytes_per_row;
  uint32_t rows_per_image;
};
struct TexelCopyBufferInfo {
  TexelCopyBufferLayout layout;
  Buffer buffer;
};
// origin is in texels within mip_level; aspect All covers the whole texel.
struct TexelCopyTextureInfo {
  Texture texture;
  uint32_t mip_level;
  Origin3D origin;
  TextureAspect aspect;
};

// next points at the chain member of a SurfaceSourceXlibWindow or SurfaceSourceWindowsHwnd, which
// tells the library which native window to draw into.
struct SurfaceDescriptor {
  const ChainedStruct* next;
  StringView label;
};
// display is the Xlib Display pointer and window the X window id, widened to 64 bits.
struct SurfaceSourceXlibWindow {
  ChainedStruct chain;
  void* display;
  uint64_t window;
};
// hinstance is the module instance handle and hwnd the window handle, both as untyped pointers.
struct SurfaceSourceWindowsHwnd {
  ChainedStruct chain;
  void* hinstance;
  void* hwnd;
};
// The arrays belong to the library; SurfaceCapabilitiesFreeMembers releases them, and format,
// present_mode and alpha_mode are chosen from them before configuring.
struct SurfaceCapabilities {
  ChainedStructOut* next;
  uint64_t usages;
  size_t format_count;
  const TextureFormat* formats;
  size_t present_mode_count;
  const PresentMode* present_modes;
  size_t alpha_mode_count;
  const CompositeAlphaMode* alpha_modes;
};
// Calling SurfaceConfigure again replaces the earlier configuration, which is how a new width and
// height take effect; format should be one listed in SurfaceCapabilities.
struct SurfaceConfiguration {
  const ChainedStruct* next;
  Device device;
  TextureFormat format;
  uint64_t usage;
  uint32_t width;
  uint32_t height;
  size_t view_format_count;
  const TextureFormat* view_formats;
  CompositeAlphaMode alpha_mode;
  PresentMode present_mode;
};
// Filled by SurfaceGetCurrentTexture; status decides whether texture may be drawn into and later
// presented.
struct SurfaceTexture {
  ChainedStructOut* next;
  Texture texture;
  SurfaceStatus status;
};

// ---- entry points: X(name after "wgpu", return type, parameters...) ----
#define VELMORA_GPU_ENTRY_POINTS(X)                                                                \
  X(CreateInstance, Instance, const InstanceDescriptor*)                                           \
  X(InstanceRequestAdapter, Future, Instance, const RequestAdapterOptions*,                        \
    RequestAdapterCallbackInfo)                                                                    \
  X(InstanceProcessEvents, void, Instance)                                                         \
  X(InstanceWaitAny, WaitStatus, Instance, size_t, FutureWaitInfo*, uint64_t)                      \
  X(InstanceCreateSurface, Surface, Instance, const SurfaceDescriptor*)                            \
  X(InstanceAddRef, void, Instance)                                                                \
  X(InstanceRelease, void, Instance)                                                               \
  X(AdapterGetInfo, Status, Adapter, AdapterInfo*)                                                 \
  X(AdapterInfoFreeMembers, void, AdapterInfo)                                                     \
  X(AdapterGetLimits, Status, Adapter, Limits*)                                                    \
  X(AdapterHasFeature, Bool, Adapter, FeatureName)                                                 \
  X(AdapterRequestDevice, Future, Adapter, const DeviceDescriptor*, RequestDeviceCallbackInfo)     \
  X(AdapterAddRef, void, Adapter)                                                                  \
  X(AdapterRelease, void, Adapter)                                                                 \
  X(DeviceGetQueue, Queue, Device)                                                                 \
  X(DeviceGetLimits, Status, Device, Limits*)                                                      \
  X(DeviceHasFeature, Bool, Device, FeatureName)                                                   \
  X(DeviceCreateBuffer, Buffer, Device, const BufferDescriptor*)                                   \
  X(DeviceCreateTexture, Texture, Device, const TextureDescriptor*)                                \
  X(DeviceCreateSampler, Sampler, Device, const SamplerDescriptor*)                                \
  X(DeviceCreateShaderModule, ShaderModule, Device, const ShaderModuleDescriptor*)                 \
  X(DeviceCreateRenderPipeline, RenderPipeline, Device, const RenderPipelineDescriptor*)           \
  X(DeviceCreateComputePipeline, ComputePipeline, Device, const ComputePipelineDescriptor*)        \
  X(DeviceCreateBindGroupLayout, BindGroupLayout, Device, const BindGroupLayoutDescriptor*)        \
  X(DeviceCreateBindGroup, BindGroup, Device, const BindGroupDescriptor*)                          \
  X(DeviceCreatePipelineLayout, PipelineLayout, Device, const PipelineLayoutDescriptor*)           \
  X(DeviceCreateCommandEncoder, CommandEncoder, Device, const CommandEncoderDescriptor*)           \
  X(DeviceAddRef, void, Device)                                                                    \
  X(DeviceRelease, void, Device)                                                                   \
  X(TextureCreateView, TextureView, Texture, const TextureViewDescriptor*)                         \
  X(TextureAddRef, void, Texture)                                                                  \
  X(TextureRelease, void, Texture)                                                                 \
  X(TextureViewAddRef, void, TextureView)                                                          \
  X(TextureViewRelease, void, TextureView)                                                         \
  X(SamplerAddRef, void, Sampler)                                                                  \
  X(SamplerRelease, void, Sampler)                                                                 \
  X(BufferMapAsync, Future, Buffer, uint64_t, size_t, size_t, BufferMapCallbackInfo)               \
  X(BufferGetConstMappedRange, const void*, Buffer, size_t, size_t)                                \
  X(BufferGetMappedRange, void*, Buffer, size_t, size_t)                                           \
  X(BufferGetSize, uint64_t, Buffer)                                                               \
  X(BufferUnmap, void, Buffer)                                                                     \
  X(BufferAddRef, void, Buffer)                                                                    \
  X(BufferRelease, void, Buffer)                                                                   \
  X(ShaderModuleAddRef, void, ShaderModule)                                                        \
  X(ShaderModuleRelease, void, ShaderModule)                                                       \
  X(RenderPipelineAddRef, void, RenderPipeline)                                                    \
  X(RenderPipelineRelease, void, RenderPipeline)                                                   \
  X(ComputePipelineAddRef, void, ComputePipeline)                                                  \
  X(ComputePipelineRelease, void, ComputePipeline)                                                 \
  X(BindGroupAddRef, void, BindGroup)                                                              \
  X(BindGroupRelease, void, BindGroup)                                                             \
  X(BindGroupLayoutAddRef, void, BindGroupLayout)                                                  \
  X(BindGroupLayoutRelease, void, BindGroupLayout)                                                 \
  X(PipelineLayoutAddRef, void, PipelineLayout)                                                    \
  X(PipelineLayoutRelease, void, PipelineLayout)                                                   \
  X(CommandEncoderBeginRenderPass, RenderPassEncoder, CommandEncoder, const RenderPassDescriptor*) \
  X(CommandEncoderBeginComputePass, ComputePassEncoder, CommandEncoder,                            \
    const ComputePassDescriptor*)                                                                  \
  X(CommandEncoderCopyBufferToBuffer, void, CommandEncoder, Buffer, uint64_t, Buffer, uint64_t,    \
    uint64_t)                                                                                      \
  X(CommandEncoderCopyTextureToBuffer, void, CommandEncoder, const TexelCopyTextureInfo*,          \
    const TexelCopyBufferInfo*, const Extent3D*)                                                   \
  X(CommandEncoderCopyBufferToTexture, void, CommandEncoder, const TexelCopyBufferInfo*,           \
    const TexelCopyTextureInfo*, const Extent3D*)                                                  \
  X(CommandEncoderFinish, CommandBuffer, CommandEncoder, const CommandBufferDescriptor*)           \
  X(CommandEncoderAddRef, void, CommandEncoder)                                                    \
  X(CommandEncoderRelease, void, CommandEncoder)                                                   \
  X(CommandBufferAddRef, void, CommandBuffer)                                                      \
  X(CommandBufferRelease, void, CommandBuffer)                                                     \
  X(RenderPassEncoderSetPipeline, void, RenderPassEncoder, RenderPipeline)                         \
  X(RenderPassEncoderSetBindGroup, void, RenderPassEncoder, uint32_t, BindGroup, size_t,           \
    const uint32_t*)                                                                               \
  X(RenderPassEncoderSetVertexBuffer, void, RenderPassEncoder, uint32_t, Buffer, uint64_t,         \
    uint64_t)                                                                                      \
  X(RenderPassEncoderSetIndexBuffer, void, RenderPassEncoder, Buffer, IndexFormat, uint64_t,       \
    uint64_t)                                                                                      \
  X(RenderPassEncoderSetScissorRect, void, RenderPassEncoder, uint32_t, uint32_t, uint32_t,        \
    uint32_t)                                                                                      \
  X(RenderPassEncoderSetViewport, void, RenderPassEncoder, float, float, float, float, float,      \
    float)                                                                                         \
  X(RenderPassEncoderSetBlendConstant, void, RenderPassEncoder, const Color*)                      \
  X(RenderPassEncoderDraw, void, RenderPassEncoder, uint32_t, uint32_t, uint32_t, uint32_t)        \
  X(RenderPassEncoderDrawIndexed, void, RenderPassEncoder, uint32_t, uint32_t, uint32_t, int32_t,  \
    uint32_t)                                                                                      \
  X(RenderPassEncoderEnd, void, RenderPassEncoder)                                                 \
  X(RenderPassEncoderAddRef, void, RenderPassEncoder)                                              \
  X(RenderPassEncoderRelease, void, RenderPassEncoder)                                             \
  X(ComputePassEncoderSetPipeline, void, ComputePassEncoder, ComputePipeline)                      \
  X(ComputePassEncoderSetBindGroup, void, ComputePassEncoder, uint32_t, BindGroup, size_t,         \
    const uint32_t*)                                                                               \
  X(ComputePassEncoderInsertDebugMarker, void, ComputePassEncoder, StringView)                     \
  X(ComputePassEncoderDispatchWorkgroups, void, ComputePassEncoder, uint32_t, uint32_t, uint32_t)  \
  X(ComputePassEncoderEnd, void, ComputePassEncoder)                                               \
  X(ComputePassEncoderAddRef, void, ComputePassEncoder)                                            \
  X(ComputePassEncoderRelease, void, ComputePassEncoder)                                           \
  X(QueueSubmit, void, Queue, size_t, const CommandBuffer*)                                        \
  X(QueueWriteBuffer, void, Queue, Buffer, uint64_t, const void*, size_t)                          \
  X(QueueWriteTexture, void, Queue, const TexelCopyTextureInfo*, const void*, size_t,              \
    const TexelCopyBufferLayout*, const Extent3D*)                                                 \
  X(QueueOnSubmittedWorkDone, Future, Queue, QueueWorkDoneCallbackInfo)                            \
  X(QueueAddRef, void, Queue)                                                                      \
  X(QueueRelease, void, Queue)                                                                     \
  X(SurfaceGetCapabilities, Status, Surface, Adapter, SurfaceCapabilities*)                        \
  X(SurfaceCapabilitiesFreeMembers, void, SurfaceCapabilities)                                     \
  X(SurfaceConfigure, void, Surface, const SurfaceConfiguration*)                                  \
  X(SurfaceUnconfigure, void, Surface)                                                             \
  X(SurfaceGetCurrentTexture, void, Surface, SurfaceTexture*)                                      \
  X(SurfacePresent, void, Surface) /* returns nothing in this revision */                          \
  X(SurfaceAddRef, void, Surface)                                                                  \
  X(SurfaceRelease, void, Surface)

// The loaded library: one function pointer per entry point.
struct Api {
// Turns each list entry into a function-pointer member, so X(BufferGetSize, uint64_t, Buffer)
// becomes uint64_t (*BufferGetSize)(Buffer) = nullptr; the exported symbol name is wgpu followed
// by the member name, here wgpuBufferGetSize.
#define VELMORA_GPU_DECLARE(name, ret, ...) ret (*name)(__VA_ARGS__) = nullptr;
  // Adding an entry to the list adds the member here with no other change; a member still nullptr
  // has not been filled.
  VELMORA_GPU_ENTRY_POINTS(VELMORA_GPU_DECLARE)
#undef VELMORA_GPU_DECLARE
};

// length counts bytes without a terminator; passing kStrlen makes the library read up to the NUL.
inline StringView to_view(const char* text, size_t length) {
  return StringView{text, length};
}
// Marks an absent string, unlike {pointer, 0}, which is present but empty.
inline StringView null_view() {
  return StringView{nullptr, kStrlen};
}

}  // namespace velmora::gpu::abi
