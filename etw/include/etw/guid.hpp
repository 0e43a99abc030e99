#pragma once
// The 16-byte GUID in the layout of the Windows GUID structure.

#include <cstdint>
#include <cstring>

namespace etw {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];

  friend bool operator==(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
  }
};
static_assert(sizeof(Guid) == 16);

}  // namespace etw
