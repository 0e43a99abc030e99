/*
 * Fills a GUID from libuuid's random generator, copying its 16 bytes in generated order.
 */
#include "app/startup/session_guid.hpp"

#include <uuid/uuid.h>

#include <cstring>

namespace velmora {

etw::Guid new_session_guid() {
  uuid_t bytes;
  uuid_generate_random(bytes);
  etw::Guid guid;
  static_assert(sizeof(bytes) == sizeof(guid));
  std::memcpy(&guid, bytes, sizeof(guid));
  return guid;
}

}  // namespace velmora
