#pragma once
// The capture's start-up: the trace session with its provider, then the consumer with its
// thread "proc_trace". A start-up that fails once the session runs ends that session again, so
// that no session and no provider stay on in the system after the program has gone.

#include <functional>

#include "etw/error.hpp"
#include "etw/guid.hpp"
#include "etw/logger.hpp"
#include "etw/provider.hpp"
#include "etw/result.hpp"
#include "etw/session.hpp"
#include "etw/state.hpp"
#include "etw/trace_thread.hpp"

namespace velmora {

// Starts `session` with `provider`, runs `after_session` (the start-up's work between the two),
// then opens `logger` on the session. On success the join handle of "proc_trace"; on failure
// the error, with a session that had started disabled and stopped again.
etw::Result<etw::TraceThread, etw::EtwError> start_capture(
    etw::TraceSession& session, etw::TraceLogger& logger, const etw::Guid& session_guid,
    etw::Provider provider, etw::SharedStateHandle shared,
    const std::function<void()>& after_session);

// A session that has started: its provider disabled, then the session stopped. Nothing for a
// session that never started.
void end_started_session(etw::TraceSession& session, etw::Provider provider);

}  // namespace velmora
