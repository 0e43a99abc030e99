/*
 * Starts the trace session, runs the caller's in-between step, then opens the consumer. Either
 * failure ends the session before the error is returned.
 */
#include "app/startup/capture_start.hpp"

namespace velmora {

etw::Result<etw::TraceThread, etw::EtwError> start_capture(
    etw::TraceSession& session, etw::TraceLogger& logger, const etw::Guid& session_guid,
    etw::Provider provider, etw::SharedStateHandle shared,
    const std::function<void()>& after_session) {
  if (auto started = session.start(session_guid, provider); !started) {
    end_started_session(session, provider);  // StartTrace may have succeeded, the enable not
    return etw::err(started.error());
  }
  after_session();
  auto opened = logger.open(std::move(shared), session.name());
  if (!opened) {
    end_started_session(session, provider);
    return etw::err(opened.error());
  }
  return std::move(opened.value());
}

void end_started_session(etw::TraceSession& session, etw::Provider provider) {
  // A session without a handle never started. The disable's result is ignored, so the stop still
  // follows.
  if (!session.handle()) return;
  (void)session.disable_provider(etw::guid(provider));
  session.stop();
}

}  // namespace velmora
