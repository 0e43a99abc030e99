// The trace session: start, provider switches and stop, each step reported in the system log.

#include "etw/session.hpp"

#include <cstring>

#include "etw/console.hpp"
#include "etw/sys.hpp"

namespace etw {

namespace {

// The name as a quoted text, bytes outside printable ASCII escaped.
std::string quoted(const std::string& name) {
  // Two hex digits for each byte outside 0x20 to 0x7E: byte 0xE3 becomes \xe3, and 0x7F is escaped
  // too.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // Iterating as unsigned char keeps c >> 4 within 0 to 15 for bytes of 0x80 and above.
  for (unsigned char c : name) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        }
    }
  }
  return out + "\"";
}

// Shared by both stop paths. A close-pending answer also arrives here, because check_status turns
// it into success after its wait.
constexpr std::string_view kClosedConsole = "an existent session has successfuly closed. ()\n";
constexpr std::string_view kClosedLog = "他のsessionを正常に終了しました()";

}  // namespace

TraceSession::TraceSession(std::string_view name, SysLog log) : name_(name), log_(std::move(log)) {}

// Resets the whole block before setting fields, so nothing from an earlier call or a stop
// survives.
void TraceSession::fill_properties(const Guid& session_guid) {
  properties_ = TraceProperties{};
  properties_.buffer_size = sizeof(TraceProperties);
  properties_.guid = session_guid;
  properties_.client_context = kClientContextQpc;
  properties_.flags = kWnodeFlagTracedGuid;
  properties_.log_file_mode = kRealTimeMode;
  properties_.log_file_name_offset = 0;
  properties_.logger_name_offset = kPropertiesSize;
}

// The steps run in this order: fill, stop any session of the same name, fill again, start, keep
// the handle, enable the provider. A failed enable leaves the session started with its handle
// kept, so stop can still end it.
Status TraceSession::start(const Guid& session_guid, Provider provider) {
  fill_properties(session_guid);
  log_line(*log_, "pass1: sessionを初期化しました");
  (void)stop_existing();
  // A stop hands back the stopped session's statistics and handle in the same block: the start
  // takes it filled afresh.
  fill_properties(session_guid);
  log_line(*log_, "pass2");
  write_console(stdout, quoted(name_) + "\n");

  sys::TraceHandle handle = 0;
  Status started =
      check_status(sys::trace_api().start_trace(&handle, name_.c_str(), &properties_), log_);
  // Returns before handle_ is touched, so a failed start leaves any earlier handle in place.
  if (!started) return started;
  handle_ = handle;
  log_line(*log_, "pass3: sessionを開始しました");

  Status enabled = enable_provider(guid(provider));
  if (!enabled) return enabled;
  log_line(*log_, "pass4: provider(" + std::string(etw::name(provider)) + ")を有効にしました");
  return {};
}

Status TraceSession::enable(const Guid& provider, uint32_t control_code, uint8_t level) {
  // Without a started session there is nothing to enable on: the system's invalid handle.
  if (!handle_) return check_status(status::kInvalidHandle, log_);
  return check_status(
      sys::trace_api().enable_trace_ex2(*handle_, &provider, control_code, level, 0, 0, 0, nullptr),
      log_);
}

Status TraceSession::enable_provider(const Guid& provider) {
  return enable(provider, kControlCodeEnableProvider, kTraceLevelInformation);
}

Status TraceSession::disable_provider(const Guid& provider) {
  // Disabling passes level 0.
  return enable(provider, kControlCodeDisableProvider, 0);
}

// Stops by name with handle 0. "Not found" counts as success, since it only means no earlier
// session exists. Any other error becomes a StopFailure with fixed text.
StopResult TraceSession::stop_existing() {
  Status stopped = check_status(
      sys::trace_api().control_trace(0, name_.c_str(), &properties_, kTraceControlStop), log_);
  if (stopped) {
    write_console(stderr, kClosedConsole);
    log_line(*log_, kClosedLog);
    return {};
  }
  if (stopped.error().kind == EtwError::Kind::ErrorWmiInstanceNotFound) {
    write_console(stderr, "non existent session, but ok\n");
    log_line(*log_, "正常:他のsessionは存在しません");
    return {};
  }
  StopFailure failure{"panic in ControlTraceA#1"};
  write_console(stderr, failure.text + "\n");
  return err(std::move(failure));
}

// Stops by handle, so it needs a successful start first. Here "not found" still returns success
// but is logged as abnormal, because this session should exist.
StopResult TraceSession::control_stop() {
  if (!handle_) return err(StopFailure{"missing the handle of the session"});
  Status stopped = check_status(
      sys::trace_api().control_trace(*handle_, nullptr, &properties_, kTraceControlStop), log_);
  if (stopped) {
    write_console(stderr, kClosedConsole);
    log_line(*log_, kClosedLog);
    return {};
  }
  if (stopped.error().kind == EtwError::Kind::ErrorWmiInstanceNotFound) {
    write_console(stderr, "non existent session, something went wrong!\n");
    log_line(*log_, "異常:本sessionが存在しません");
    return {};
  }
  StopFailure failure{"panic in ControlTraceA#2"};
  write_console(stderr, failure.text + "\n");
  return err(std::move(failure));
}

// The outcome is discarded; both paths have already written their message.
void TraceSession::stop() {
  (void)control_stop();
}

}  // namespace etw
