#pragma once
// Switching the trace session to another provider while the program runs: the measurement
// starts again from now with no process known and no interval waiting.

#include <deque>

#include "etw/locked.hpp"
#include "etw/provider.hpp"
#include "etw/session.hpp"
#include "etw/state.hpp"

namespace velmora {

// What the switch touches, borrowed from the event-loop state.
struct ProviderSwitch {
  etw::TraceSession& session;
  etw::Provider& current_provider;
  const etw::SharedState& shared;
  etw::Locked<std::deque<double>>& fps_queue;
};

// A failed disable or enable ends the switch silently; current_provider changes only when the
// new provider is enabled.
void switch_provider(ProviderSwitch target, etw::Provider next);

}  // namespace velmora
