#pragma once
// The consumer side of the capture: opens the real-time session for event records and runs
// the trace processing on the thread "proc_trace" until the trace is closed.

#include <memory>
#include <optional>
#include <string_view>

#include "etw/error.hpp"
#include "etw/result.hpp"
#include "etw/state.hpp"
#include "etw/sys.hpp"
#include "etw/syslog.hpp"
#include "etw/trace_layout.hpp"
#include "etw/trace_thread.hpp"

namespace etw {

inline constexpr std::string_view kMissingTraceHandle = "missing the htrace in logger";

class TraceLogger {
 public:
  explicit TraceLogger(SysLog log);

  // The callback reaches `state` through the record's context; the thread "proc_trace" keeps
  // the state alive until it ends.
  Result<TraceThread, EtwError> open(SharedStateHandle state, std::string_view session_name);
  // Starts "proc_trace". Throws std::logic_error without a handle.
  TraceThread spawn_processing();
  // Closes the trace, which ends "proc_trace". Throws std::logic_error without a handle.
  Status close();

  const TraceLogfile& logfile() const { return logfile_; }
  std::optional<sys::TraceHandle> handle() const { return handle_; }

 private:
  TraceLogfile logfile_{};
  std::optional<sys::TraceHandle> handle_;
  SysLog log_;
  std::unique_ptr<char[]> logger_name_;  // LoggerName points here, stable across moves
  SharedStateHandle context_;
};

// The body of "proc_trace": processes the trace until it is closed or its session ends.
Status run_process_trace(sys::TraceHandle handle, SysLog log);

}  // namespace etw
