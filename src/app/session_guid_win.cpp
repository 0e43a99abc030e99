#include <windows.h>
// windows.h first: rpc.h builds on it.
#include <rpc.h>

#include <cstring>

#include "app/session_guid.hpp"

namespace velmora {

etw::Guid new_session_guid() {
  UUID bytes{};
  UuidCreate(&bytes);  // version 4: random
  etw::Guid guid;
  static_assert(sizeof(bytes) == sizeof(guid));
  std::memcpy(&guid, &bytes, sizeof(guid));
  return guid;
}

}  // namespace velmora
