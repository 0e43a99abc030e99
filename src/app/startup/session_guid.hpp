#pragma once
// A fresh random session GUID.

#include "etw/guid.hpp"

namespace velmora {

// The 16 bytes of a new version-4 UUID, in the order generated.
etw::Guid new_session_guid();

}  // namespace velmora
