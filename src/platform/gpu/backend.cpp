// Back-end selection, the words of the start-up text and the device limits.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gpu/gpu.hpp"

namespace velmora::gpu {

// Dx11 becomes D3D11 only on Windows; elsewhere it is served by OpenGLES, which backend_word turns
// back into "Dx11". A value outside the switch falls through to Undefined.
BackendType library_backend(BackendKind kind) {
  switch (kind) {
    case BackendKind::Vulkan:
      return BackendType::Vulkan;
    case BackendKind::Dx12:
      return BackendType::D3D12;
    case BackendKind::Dx11:
#ifdef _WIN32
      return BackendType::D3D11;
#else
      return BackendType::OpenGLES;
#endif
  }
  return BackendType::Undefined;
}

// Gives the adapter type as a word for the start-up text. Unknown, and any value the switch does
// not list, gives "Other".
std::string_view device_type_word(AdapterType type) {
  switch (type) {
    case AdapterType::DiscreteGpu:
      return "DiscreteGpu";
    case AdapterType::IntegratedGpu:
      return "IntegratedGpu";
    case AdapterType::Cpu:
      return "Cpu";
    case AdapterType::Unknown:
      break;
  }
  return "Other";
}

// Names a library back end with the word the user would have chosen, so D3D11 and OpenGLES both
// read "Dx11". Null, Undefined and unlisted values give "Empty".
std::string_view backend_word(BackendType type) {
  switch (type) {
    case BackendType::Vulkan:
      return "Vulkan";
    case BackendType::D3D12:
      return "Dx12";
    case BackendType::D3D11:
    case BackendType::OpenGLES:  // stands in for Direct3D 11 on Linux
      return "Dx11";
    case BackendType::OpenGL:
      return "Gl";
    case BackendType::Metal:
      return "Metal";
    case BackendType::WebGpu:
      return "BrowserWebGpu";
    case BackendType::Null:
    case BackendType::Undefined:
      break;
  }
  return "Empty";
}

// Prefixes the library's reason, so "out of memory" becomes "Request device: out of memory";
// create_headless uses it when the device request fails.
std::string request_device_stop_text(std::string_view description) {
  std::string text = "Request device: ";
  text += description;
  return text;
}

Limits default_limits() {
  Limits l;
  // Filling with 0xFF makes every integer field all ones, the static_cast<T>(-1) value that
  // lower_to and raise_to leave untouched. Fields not set below, such as max_buffer_size, stay in
  // that state through clamp_limits.
  std::memset(&l, 0xFF, sizeof l);  // every limit undefined ...
  // The fill also wrote all ones into the chain pointer, so it must be reset before the struct
  // goes to the library.
  l.next = nullptr;
  // ... except those the program asks for.
  l.max_texture_dimension_1d = 8192;
  l.max_texture_dimension_2d = 8192;
  l.max_texture_dimension_3d = 2048;
  l.max_texture_array_layers = 256;
  l.max_bind_groups = 4;
  l.max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  l.max_dynamic_storage_buffers_per_pipeline_layout = 4;
  l.max_sampled_textures_per_shader_stage = 16;
  l.max_samplers_per_shader_stage = 16;
  l.max_storage_buffers_per_shader_stage = 8;
  l.max_storage_textures_per_shader_stage = 8;
  l.max_uniform_buffers_per_shader_stage = 12;
  l.max_uniform_buffer_binding_size = 16384;
  l.max_storage_buffer_binding_size = 134217728;
  l.max_vertex_buffers = 8;
  l.max_vertex_attributes = 16;
  l.max_vertex_buffer_array_stride = 2048;
  l.min_uniform_buffer_offset_alignment = 256;
  l.min_storage_buffer_offset_alignment = 256;
  // Zero asks for no immediate data; lower_to keeps it, because zero is never above the supported
  // value.
  l.max_immediate_size = 0;
  return l;
}

namespace {

template <class T>
void lower_to(T& wanted, T supported) {
  // Caps a maximum at what the adapter supports unless it is the all-ones marker. For example,
  // wanted 8192 with supported 4096 gives 4096, and wanted 2048 with supported 16384 stays 2048.
  if (wanted != static_cast<T>(-1) && wanted > supported) wanted = supported;
}
template <class T>
void raise_to(T& wanted, T supported) {
  // For minimums the stricter value is the smaller one, so the wanted value is raised. For
  // example, wanted 64 with supported 256 gives 256, and wanted 256 with supported 64 stays 256.
  if (wanted != static_cast<T>(-1) && wanted < supported) wanted = supported;
}

}  // namespace

Limits clamp_limits(const Limits& wanted, const Limits& supported) {
  // Starting from a copy keeps the chain pointer and any field not listed below exactly as wanted.
  Limits l = wanted;
  lower_to(l.max_texture_dimension_1d, supported.max_texture_dimension_1d);
  lower_to(l.max_texture_dimension_2d, supported.max_texture_dimension_2d);
  lower_to(l.max_texture_dimension_3d, supported.max_texture_dimension_3d);
  lower_to(l.max_texture_array_layers, supported.max_texture_array_layers);
  lower_to(l.max_bind_groups, supported.max_bind_groups);
  lower_to(l.max_bind_groups_plus_vertex_buffers, supported.max_bind_groups_plus_vertex_buffers);
  lower_to(l.max_bindings_per_bind_group, supported.max_bindings_per_bind_group);
  lower_to(l.max_dynamic_uniform_buffers_per_pipeline_layout,
           supported.max_dynamic_uniform_buffers_per_pipeline_layout);
  lower_to(l.max_dynamic_storage_buffers_per_pipeline_layout,
           supported.max_dynamic_storage_buffers_per_pipeline_layout);
  lower_to(l.max_sampled_textures_per_shader_stage,
           supported.max_sampled_textures_per_shader_stage);
  lower_to(l.max_samplers_per_shader_stage, supported.max_samplers_per_shader_stage);
  lower_to(l.max_storage_buffers_per_shader_stage, supported.max_storage_buffers_per_shader_stage);
  lower_to(l.max_storage_textures_per_shader_stage,
           supported.max_storage_textures_per_shader_stage);
  lower_to(l.max_uniform_buffers_per_shader_stage, supported.max_uniform_buffers_per_shader_stage);
  lower_to(l.max_uniform_buffer_binding_size, supported.max_uniform_buffer_binding_size);
  lower_to(l.max_storage_buffer_binding_size, supported.max_storage_buffer_binding_size);
  // Offset alignments are lower bounds, so they are raised rather than lowered.
  raise_to(l.min_uniform_buffer_offset_alignment, supported.min_uniform_buffer_offset_alignment);
  raise_to(l.min_storage_buffer_offset_alignment, supported.min_storage_buffer_offset_alignment);
  lower_to(l.max_vertex_buffers, supported.max_vertex_buffers);
  lower_to(l.max_buffer_size, supported.max_buffer_size);
  lower_to(l.max_vertex_attributes, supported.max_vertex_attributes);
  lower_to(l.max_vertex_buffer_array_stride, supported.max_vertex_buffer_array_stride);
  lower_to(l.max_inter_stage_shader_variables, supported.max_inter_stage_shader_variables);
  lower_to(l.max_color_attachments, supported.max_color_attachments);
  lower_to(l.max_color_attachment_bytes_per_sample,
           supported.max_color_attachment_bytes_per_sample);
  lower_to(l.max_compute_workgroup_storage_size, supported.max_compute_workgroup_storage_size);
  lower_to(l.max_compute_invocations_per_workgroup,
           supported.max_compute_invocations_per_workgroup);
  lower_to(l.max_compute_workgroup_size_x, supported.max_compute_workgroup_size_x);
  lower_to(l.max_compute_workgroup_size_y, supported.max_compute_workgroup_size_y);
  lower_to(l.max_compute_workgroup_size_z, supported.max_compute_workgroup_size_z);
  lower_to(l.max_compute_workgroups_per_dimension, supported.max_compute_workgroups_per_dimension);
  lower_to(l.max_immediate_size, supported.max_immediate_size);
  return l;
}

}  // namespace velmora::gpu
