/*
 * Returns at once, since only a Windows console is held open for a key.
 */
#include "app/startup/own_console.hpp"

namespace velmora {

void wait_for_key_on_own_console() {}

}  // namespace velmora
