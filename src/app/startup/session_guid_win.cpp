#include <windows.h>
// windows.h first: rpc.h builds on it.
#include <rpc.h>

#include <cstring>

#include "app/startup/session_guid.hpp"

namespace velmora {

// The UUID's 16 bytes in the order of its text form (the fields most significant byte first), as
// libuuid generates them on Linux: byte 6 carries the version, byte 8 the variant.
etw::Guid new_session_guid() {
  UUID uuid{};
  UuidCreate(&uuid);  // version 4: random
  uint8_t bytes[16];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(uuid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<uint8_t>(uuid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(uuid.Data2);
  bytes[6] = static_cast<uint8_t>(uuid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(uuid.Data3);
  std::memcpy(bytes + 8, uuid.Data4, 8);
  etw::Guid guid;
  static_assert(sizeof(bytes) == sizeof(guid));
  std::memcpy(&guid, bytes, sizeof(guid));
  return guid;
}

}  // namespace velmora
