#pragma once
// The part of the event-loop state that the provider switch and the shutdown work on: the
// capture, the service threads and the records they share.

#include <array>
#include <memory>
#include <optional>

#include "app/shared_records.hpp"
#include "controls/message.hpp"
#include "etw/logger.hpp"
#include "etw/provider.hpp"
#include "etw/session.hpp"
#include "etw/state.hpp"
#include "etw/trace_thread.hpp"
#include "runtime/channel.hpp"
#include "runtime/thread_handle.hpp"

namespace velmora {

// Whether the event loop goes on waiting for events or ends after the current batch.
enum class ControlFlow : uint8_t { Wait, Exit };

struct Services {
  etw::SharedStateHandle shared;
  FpsQueue fps_queue;
  etw::SysLog sys_log;
  StopFlag stop_flag;
  Sender<Message> close_sender;
  // "timer", "send_back", "query_ft", in this order; each taken out when joined.
  std::array<std::optional<ThreadHandle>, 3> worker_threads;
  // Kept in place: the consumer's record must not move while the trace is open.
  std::unique_ptr<etw::TraceSession> session;
  std::unique_ptr<etw::TraceLogger> logger;
  std::optional<etw::TraceThread> proc_trace_thread;
  etw::Provider current_provider = etw::Provider::Default;
};

}  // namespace velmora
