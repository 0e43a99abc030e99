#pragma once
// A staging belt for uploads: bytes are written into mapped chunks and copied into their
// destination buffers by copies recorded in the frame's encoder.
//
// Per frame: write_buffer(...) as often as needed, finish() before the encoder's commands are
// submitted, recall() after the frame; chunks come back for reuse once the GPU is done with them
// (noticed on the next write, or by Device::process_events()). One thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gpu/gpu.hpp"

namespace velmora::gpu {

class StagingBelt {
 public:
  static constexpr uint64_t kDefaultChunkSize = 5120;

  // Requests larger than `chunk_size` get a chunk of their own size.
  explicit StagingBelt(uint64_t chunk_size = kDefaultChunkSize);
  StagingBelt(StagingBelt&&) noexcept;
  StagingBelt& operator=(StagingBelt&&) noexcept;
  ~StagingBelt();

  // `size` writable bytes that end up in `target` at `offset` (both multiples of 4) through a
  // copy recorded now in `encoder`. The span is valid until finish().
  std::span<std::byte> write_buffer(CommandEncoder& encoder, const Buffer& target, uint64_t offset,
                                    uint64_t size, const Device& device);
  // Unmaps the chunks written since the last finish(); call before submitting.
  void finish();
  // Starts mapping the finished chunks again, so they can be reused once the GPU has read them.
  void recall();

  // Counts, for tests and benchmarks.
  size_t chunk_count() const;       // every chunk the belt owns
  size_t free_chunk_count() const;  // mapped and ready for writes

  struct Chunk;

 private:
  void collect_returned();
  uint64_t chunk_size_;
  std::vector<std::unique_ptr<Chunk>> active_;   // being written this frame
  std::vector<std::unique_ptr<Chunk>> closed_;   // finished, waiting for recall()
  std::vector<std::unique_ptr<Chunk>> pending_;  // mapping in flight
  std::vector<std::unique_ptr<Chunk>> free_;     // mapped, ready
  Device device_;                                // for delivering map completions
};

}  // namespace velmora::gpu
