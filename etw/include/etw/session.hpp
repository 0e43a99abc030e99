#pragma once
// The controller side of the capture: the real-time trace session, its start (after stopping
// a session of the same name left by an earlier run), its provider and its stop.

#include <optional>
#include <string>
#include <string_view>

#include "etw/error.hpp"
#include "etw/guid.hpp"
#include "etw/provider.hpp"
#include "etw/result.hpp"
#include "etw/sys.hpp"
#include "etw/syslog.hpp"
#include "etw/trace_layout.hpp"

namespace etw {

// A failed stop: the fixed text that was written to the error stream.
struct StopFailure {
  std::string text;
};
using StopResult = Result<void, StopFailure>;

class TraceSession {
 public:
  // name: the session name, without zero bytes.
  TraceSession(std::string_view name, SysLog log);

  Status start(const Guid& session_guid, Provider provider);
  Status enable_provider(const Guid& provider);
  Status disable_provider(const Guid& provider);
  // Stops the own session; never fails.
  void stop();

  // Stops a session of this name left by an earlier run.
  StopResult stop_existing();
  // Stops the own session.
  StopResult control_stop();

  const TraceProperties& properties() const { return properties_; }
  std::optional<sys::TraceHandle> handle() const { return handle_; }
  const std::string& name() const { return name_; }

 private:
  void fill_properties(const Guid& session_guid);
  Status enable(const Guid& provider, uint32_t control_code, uint8_t level);

  TraceProperties properties_{};
  std::optional<sys::TraceHandle> handle_;
  std::string name_;
  SysLog log_;
};

}  // namespace etw
