// The staging belt: chunks of mapped memory for uploads, reused once the GPU has read them.
#include "platform/gpu/staging.hpp"

#include <algorithm>

#include "platform/gpu/internal.hpp"

namespace velmora::gpu {

// A chunk moves from active_ (mapped, being filled) to closed_ (unmapped after finish) to pending_
// (mapping requested) to free_ (mapped again, empty) and back to active_.
struct StagingBelt::Chunk {
  Buffer buffer;
  uint64_t size = 0;
  uint64_t used = 0;
  bool mapped = false;  // set by the map callback
  bool failed = false;  // the map failed: the chunk is dropped
};

// chunk_size_ is the smallest size of a new chunk; larger writes get a larger chunk.
StagingBelt::StagingBelt(uint64_t chunk_size) : chunk_size_(chunk_size) {}
StagingBelt::StagingBelt(StagingBelt&&) noexcept = default;
StagingBelt& StagingBelt::operator=(StagingBelt&&) noexcept = default;

StagingBelt::~StagingBelt() {
  // Map callbacks in flight point at chunks in pending_: let them finish first.
  if (!pending_.empty() && device_) {
    device_.wait_idle();
    // At most 1000 rounds, so a callback that never arrives cannot hang destruction.
    for (int tries = 0; tries < 1000 && !pending_.empty(); ++tries) {
      device_.process_events();
      collect_returned();
    }
  }
  // Chunks whose callback never came are left to the library rather than freed under it.
  for (auto& chunk : pending_)
    (void)chunk.release();
}

namespace {
constexpr uint64_t kAlignment = 8;  // map offsets and copy sizes want multiples of 8 and 4
uint64_t align_up(uint64_t v) {
  // Rounds up to a multiple of 8; for example, 13 gives 16.
  return (v + kAlignment - 1) / kAlignment * kAlignment;
}
}  // namespace

void StagingBelt::collect_returned() {
  // Mapped chunks are moved to the tail in order. Those whose map failed are not kept and are
  // destroyed by the erase.
  auto ready = std::stable_partition(pending_.begin(), pending_.end(),
                                     [](const auto& chunk) { return !chunk->mapped; });
  for (auto it = ready; it != pending_.end(); ++it)
    if (!(*it)->failed) free_.push_back(std::move(*it));
  pending_.erase(ready, pending_.end());
}

std::span<std::byte> StagingBelt::write_buffer(CommandEncoder& encoder, const Buffer& target,
                                               uint64_t offset, uint64_t size,
                                               const Device& device) {
  // The first call keeps a clone of the device, which recall() and the destructor use to pump
  // events.
  if (!device_) device_ = device.clone();
  if (!pending_.empty()) {
    device_.process_events();
    collect_returned();
  }

  Chunk* chunk = nullptr;
  auto fits = [&](const std::unique_ptr<Chunk>& c) { return c->size - c->used >= size; };
  if (auto it = std::find_if(active_.begin(), active_.end(), fits); it != active_.end()) {
    chunk = it->get();
  } else if (auto free_it = std::find_if(free_.begin(), free_.end(), fits);
             free_it != free_.end()) {
    active_.push_back(std::move(*free_it));
    free_.erase(free_it);
    chunk = active_.back().get();
  } else {
    auto fresh = std::make_unique<Chunk>();
    // An oversized request gets a chunk of its own rounded size. For example, with a 1 MiB chunk
    // size, 3 MiB + 5 bytes gets 3 MiB + 8.
    fresh->size = std::max(chunk_size_, align_up(size));
    fresh->buffer = device.create_buffer(
        {"staging belt chunk", buffer_usage::MapWrite | buffer_usage::CopySrc, fresh->size, true});
    // The buffer is created already mapped (the final `true`), so it can be written at once
    // without a callback.
    fresh->mapped = true;
    active_.push_back(std::move(fresh));
    chunk = active_.back().get();
  }

  const uint64_t at = chunk->used;
  // The next write starts on a multiple of 8. For example, writing 13 bytes at 0 moves `used` to
  // 16.
  chunk->used = align_up(at + size);
  encoder.copy_buffer_to_buffer(chunk->buffer, at, target, offset, size);
  // The returned span must be filled before finish(), which unmaps the chunk.
  auto* bytes = static_cast<std::byte*>(chunk->buffer.mapped_range(at, size));
  return {bytes, static_cast<size_t>(size)};
}

// Call before submitting the encoder that holds the copies, because the GPU cannot read a mapped
// buffer.
void StagingBelt::finish() {
  for (auto& chunk : active_) {
    chunk->buffer.unmap();
    chunk->mapped = false;
    closed_.push_back(std::move(chunk));
  }
  active_.clear();
}

void StagingBelt::recall() {
  for (auto& chunk : closed_) {
    // Chunks whose map fails are dropped later in collect_returned rather than reused.
    chunk->used = 0;
    abi::BufferMapCallbackInfo callback{
        nullptr, abi::CallbackMode::AllowProcessEvents,
        [](abi::MapStatus status, abi::StringView, void* user1, void*) {
          auto* c = static_cast<Chunk*>(user1);
          c->failed = status != abi::MapStatus::Success;
          c->mapped = true;
        },
        chunk.get(), nullptr};
    api().BufferMapAsync(chunk->buffer.raw(), abi::map_mode::Write, 0,
                         static_cast<size_t>(chunk->size), callback);
    pending_.push_back(std::move(chunk));
  }
  closed_.clear();
  // Events are pumped once so mappings already done can go straight to free_.
  if (device_) device_.process_events();
  collect_returned();
}

size_t StagingBelt::chunk_count() const {
  // Every chunk is in exactly one of the four lists, so their sizes add up to all chunks owned.
  return active_.size() + closed_.size() + pending_.size() + free_.size();
}
size_t StagingBelt::free_chunk_count() const {
  return free_.size();
}

}  // namespace velmora::gpu
