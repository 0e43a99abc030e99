// The platform tables on Linux: our own stand-ins for the Windows process and trace calls.

#include "linux.hpp"
#include "etw/trace_state.hpp"
#include "linux_trace.hpp"

namespace etw::sys {

const TraceApi& platform_trace_api() {
  static const TraceApi api{
      linux_impl::start_trace,    linux_impl::control_trace, linux_impl::enable_trace_ex2,
      linux_impl::open_trace,     linux_impl::process_trace, linux_impl::close_trace,
      linux_impl::get_last_error,
  };
  return api;
}

const ProcessApi& platform_process_api() {
  static const ProcessApi api{
      linux_impl::open_process,          linux_impl::get_process_image_file_name,
      linux_impl::get_exit_code_process, linux_impl::close_handle,
      linux_impl::get_last_error,
  };
  return api;
}

std::optional<std::string> trace_state_problem() {
  if (&trace_api() != &platform_trace_api()) return std::nullopt;  // a table of a test's own
  auto root = linux_trace::open_root_explained();
  if (root) return std::nullopt;
  return root.error().text;
}

}  // namespace etw::sys
