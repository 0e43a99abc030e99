// Links the capture for Windows and touches every entry point, so a missing system symbol or a
// mismatched declaration fails the cross build.

#include <cstdio>

#include "etw/capture.hpp"
#include "etw/error.hpp"
#include "etw/logger.hpp"
#include "etw/provider.hpp"
#include "etw/session.hpp"
#include "etw/sys.hpp"
#include "etw/thread_name.hpp"

int main(int argc, char**) {
  etw::name_this_thread("link_check");
  auto log = etw::make_sys_log();
  auto state = etw::make_shared_state(log, 0);
  etw::ProcessRecord record;
  (void)etw::frame_interval(record);
  auto status = etw::check_status(0, log);
  const auto& trace = etw::sys::trace_api();
  const auto& process = etw::sys::process_api();
  std::printf("%d %p %p %p\n", status.ok() ? 1 : 0, reinterpret_cast<void*>(trace.start_trace),
              reinterpret_cast<void*>(process.open_process),
              reinterpret_cast<void*>(&etw::on_event_record));
  // Only reached with an argument, so that running the check starts no trace session.
  if (argc > 1) {
    etw::TraceSession session("CurrentSession", log);
    if (session.start(etw::Guid{}, etw::Provider::Default)) {
      etw::TraceLogger logger(log);
      auto opened = logger.open(state, "CurrentSession");
      if (opened) {
        (void)logger.close();
        (void)opened.value().join();
      }
      (void)session.disable_provider(etw::guid(etw::Provider::Default));
      session.stop();
    }
  }
  return 0;
}
