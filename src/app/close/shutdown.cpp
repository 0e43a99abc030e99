/*
 * Runs the window-close sequence in a fixed order: the stop flag and a close message ask the
 * service threads to end and they are joined; the loop is told to exit; the provider is disabled,
 * the trace closed, the session stopped and its processing thread joined; then the scene's layers
 * are cleared and the log is saved. A failed step is logged, and the next step still runs.
 */
#include "app/close/shutdown.hpp"

#include <string>

#include "app/close/syslog_file.hpp"
#include "app/console.hpp"

namespace velmora {

namespace {

// One step's report: the console line first, then the system-log line.
void report(const etw::SysLog& log, const std::string& console, const std::string& log_text) {
  print_line(console);
  etw::log_line(*log, log_text);
}

void send_close(Services& s) {
  if (s.close_sender.send(msg::Close{})) {
    report(s.sys_log, "has successfully sent a close message.", "終了メッセージを送信しました。");
  } else {
    report(s.sys_log, "has failed to send a close message!",
           "終了メッセージ送信に失敗しました。(" + std::string(SendError<Message>::text) + ")");
  }
}

void join_workers(Services& s) {
  for (auto& slot : s.worker_threads) {
    if (!slot) continue;
    // The thread is moved out and its slot reset before the join, so the slot is empty whatever
    // the join returns, and a second pass skips it.
    ThreadHandle thread = std::move(*slot);
    slot.reset();
    const std::string& name = thread.name();
    if (thread.join()) {
      report(s.sys_log, name + " thread has been closed!", name + "スレッドを正常に終了しました。");
    } else {
      report(s.sys_log, "couldn't join on " + name + " thread!",
             name + "スレッドの同期に失敗しました。");
    }
  }
}

void stop_capture(Services& s) {
  if (auto disabled = s.session->disable_provider(etw::guid(s.current_provider))) {
    report(s.sys_log, "pass8: has successfully disabled a provider.",
           "pass8: providerを正常に無効にしました。");
  } else {
    report(s.sys_log, "has failed to disable a provider.",
           "providerの無効に失敗しました。(" + etw::display(disabled.error()) + ")");
  }

  if (auto closed = s.logger->close()) {
    report(s.sys_log, "pass9: closed a trace.", "pass9: traceを正常に終了しました。");
  } else {
    report(s.sys_log, "has failed to close a trace.",
           "traceの終了に失敗しました。(" + etw::display(closed.error()) + ")");
  }

  s.session->stop();
  report(s.sys_log, "pass10", "pass10: etwを正常に終了しました。");

  // With no processing thread the step ends here; when there is one, it is joined only after the
  // session stop above.
  if (!s.proc_trace_thread) return;
  etw::TraceThread proc_trace = std::move(*s.proc_trace_thread);
  s.proc_trace_thread.reset();
  if (proc_trace.join()) {
    report(s.sys_log, "proctrace thread has been closed!",
           "proctraceスレッドを正常に終了しました。");
  } else {
    report(s.sys_log, "couldn't join on proctrace thread!",
           "proctraceスレッドの同期に失敗しました。");
  }
}

}  // namespace

void shutdown(Services& s, ControlFlow& flow, const std::function<void()>& clear_layers) {
  print_line("closing!");
  // Set before the close message and the joins, so any worker that checks it after waking sees the
  // stop.
  s.stop_flag->store(true);
  send_close(s);
  join_workers(s);
  flow = ControlFlow::Exit;
  stop_capture(s);
  clear_layers();
  // Written last, so the saved file holds the reports of every earlier step.
  write_syslog(s.sys_log);
}

}  // namespace velmora
