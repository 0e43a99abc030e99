#pragma once
// The shutdown on window close: the service threads are stopped and joined, the loop is told
// to end, the capture is torn down in order, the graph's workers are stopped and the system log
// is saved to "syslog.txt".

#include <functional>

#include "app/services.hpp"

namespace velmora {

// `clear_layers` drops the scene's layers, which joins their workers. Every step reports on the
// console and in the system log; no failure stops the sequence.
void shutdown(Services& services, ControlFlow& flow, const std::function<void()>& clear_layers);

}  // namespace velmora
