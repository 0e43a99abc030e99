#pragma once
// The cells through which the scene's builder tasks share the GPU objects while the scene is
// being built: a read-write lock around an optional value, behind a shared handle.

#include <memory>
#include <optional>

#include "etw/locked.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/gpu/surface.hpp"

namespace velmora {

template <class T>
using Cell = std::shared_ptr<etw::RwLocked<std::optional<T>>>;

template <class T>
Cell<T> make_cell(T value) {
  auto cell = std::make_shared<etw::RwLocked<std::optional<T>>>();
  cell->value.emplace(std::move(value));
  return cell;
}

// Builders take the read lock and use the device in place.
using DeviceCell = Cell<gpu::Device>;
using QueueCell = Cell<gpu::Queue>;
using SurfaceConfigCell = Cell<gpu::SurfaceConfig>;

// Takes the value out under the write lock; the cell is empty afterwards.
template <class T>
T take_out(const Cell<T>& cell) {
  std::unique_lock lock(cell->mutex);
  T value = std::move(cell->value.value());
  cell->value.reset();
  return value;
}

// What every layer builder is given besides the device: the multisample count and the colour
// format of the target the layers draw into.
struct PipelineTarget {
  uint32_t sample_count = 1;
  gpu::TextureFormat format = gpu::TextureFormat::BGRA8UnormSrgb;
};

}  // namespace velmora
