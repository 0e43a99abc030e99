#pragma once
// The text that refuses a file larger than its reader takes, shared by the systems' whole-file
// readers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::os {

// "1 MiB", "4 KiB" or "1000 bytes".
inline std::string size_text(size_t bytes) {
  constexpr size_t kKiB = 1024, kMiB = 1024 * 1024;
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// Why a file of `size` bytes (unknown for one that grew while it was read) is not read.
inline std::string larger_than(std::optional<uint64_t> size, size_t limit) {
  const std::string most = "larger than " + size_text(limit);
  if (!size) return "Is " + most;
  return "Is " + std::to_string(*size) + " bytes, " + most;
}

}  // namespace velmora::os
