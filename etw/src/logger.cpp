// The trace consumer: opens the session for event records and runs the trace processing on
// the thread "proc_trace".

#include "etw/logger.hpp"

#include <cstring>
#include <future>
#include <stdexcept>

#include "etw/capture.hpp"
#include "etw/thread_name.hpp"

namespace etw {

namespace {

// Why an open failed, from the last error it left. A failed open stays failed even when that
// says success or close pending.
EtwError open_failure(uint32_t last_error, SysLog log) {
  if (last_error == status::kSuccess || last_error == status::kCtxClosePending)
    return EtwError::unknown(last_error);
  return check_status(last_error, std::move(log)).error();
}

}  // namespace

TraceLogger::TraceLogger(SysLog log) : log_(std::move(log)) {}

Result<TraceThread, EtwError> TraceLogger::open(SharedStateHandle state,
                                                std::string_view session_name) {
  logger_name_ = std::make_unique<char[]>(session_name.size() + 1);
  std::memcpy(logger_name_.get(), session_name.data(), session_name.size());
  context_ = std::move(state);

  logfile_ = TraceLogfile{};
  logfile_.LoggerName = logger_name_.get();
  logfile_.ProcessTraceMode = kProcessTraceModeEventRecord | kProcessTraceModeRealTime;
  logfile_.BufferCallback = on_buffer;
  logfile_.EventRecordCallback = on_event_record;
  logfile_.Context = const_cast<SharedState*>(context_.get());
  log_line(*log_, "pass5: loggerを初期化しました");

  const auto& api = sys::trace_api();
  const sys::TraceHandle handle = api.open_trace(&logfile_);
  if (handle == sys::kInvalidProcessTraceHandle)
    return err(open_failure(api.get_last_error(), log_));
  handle_ = handle;
  log_line(*log_, "pass6");

  TraceThread thread;
  try {
    thread = spawn_processing();
  } catch (const std::system_error& e) {
    // No thread, no consumer: close the trace again and report the open as failed.
    (void)check_status(api.close_trace(handle), log_);
    handle_.reset();
    return err(EtwError::unknown(static_cast<uint32_t>(e.code().value())));
  }
  log_line(*log_, "pass7");
  return thread;
}

TraceThread TraceLogger::spawn_processing() {
  if (!handle_) throw std::logic_error(std::string(kMissingTraceHandle));
  std::packaged_task<Status()> body([handle = *handle_, log = log_, keep_alive = context_]() {
    name_this_thread("proc_trace");
    return run_process_trace(handle, log);
  });
  std::future<Status> result = body.get_future();
  std::thread thread(std::move(body));
  return TraceThread(std::move(thread), std::move(result));
}

Status run_process_trace(sys::TraceHandle handle, SysLog log) {
  sys::TraceHandle handles[] = {handle};
  return check_status(sys::trace_api().process_trace(handles, 1, nullptr, nullptr), std::move(log));
}

Status TraceLogger::close() {
  if (!handle_) throw std::logic_error(std::string(kMissingTraceHandle));
  return check_status(sys::trace_api().close_trace(*handle_), log_);
}

}  // namespace etw
