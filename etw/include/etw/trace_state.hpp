#pragma once
// Where the platform's trace system keeps the state of its sessions, when that is ours to look
// after: a start-up can say which folder is wrong and why before it starts a session.

#include <optional>
#include <string>

namespace etw::sys {

// Why the trace system cannot keep its state, as one line naming the folder and the reason; no
// value when it can, or where the system keeps its state itself.
std::optional<std::string> trace_state_problem();

}  // namespace etw::sys
