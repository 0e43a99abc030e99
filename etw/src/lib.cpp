// The capture's vocabulary: providers, errors, the status check and the system log.

#include <chrono>
#include <thread>

#include "etw/console.hpp"
#include "etw/error.hpp"
#include "etw/provider.hpp"
#include "etw/state.hpp"
#include "etw/syslog.hpp"

namespace etw {

std::string_view name(Provider p) {
  switch (p) {
    case Provider::D3D9:
      return "d3d9";
    case Provider::DXGKRNL:
      return "dxgkrnl";
    case Provider::DXGI:
      return "dxgi";
    case Provider::DwmCore:
      return "dwm_core";
    case Provider::Default:
      return "default";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "default";
}

std::string_view debug_name(Provider p) {
  switch (p) {
    case Provider::D3D9:
      return "D3D9";
    case Provider::DXGKRNL:
      return "DXGKRNL";
    case Provider::DXGI:
      return "DXGI";
    case Provider::DwmCore:
      return "DwmCore";
    case Provider::Default:
      return "Default";
  }
  return "Default";
}

// DXGKRNL and Default both fall through to the kernel graphics GUID, so a session started with
// Default enables the same provider as DXGKRNL; an out-of-range value does too.
Guid guid(Provider p) {
  switch (p) {
    case Provider::D3D9:
      return guids::kD3D9;
    case Provider::DXGI:
      return guids::kDxgi;
    case Provider::DwmCore:
      return guids::kDwmCore;
    case Provider::DXGKRNL:
    case Provider::Default:
      break;
  }
  return guids::kDxgKrnl;
}

// Any byte not above Default's underlying value is cast straight to a Provider; a larger byte
// gives no value.
std::optional<Provider> provider_from_byte(uint8_t value) {
  if (value > static_cast<uint8_t>(Provider::Default)) return std::nullopt;
  return static_cast<Provider>(value);
}

std::ostream& operator<<(std::ostream& os, Provider p) {
  return os << name(p);
}

namespace {

std::string_view kind_name(EtwError::Kind kind) {
  using K = EtwError::Kind;
  switch (kind) {
    case K::ErrorSuccess:
      return "ErrorSuccess";
    case K::ErrorAccessDenied:
      return "ErrorAccessDenied";
    case K::ErrorBadLength:
      return "ErrorBadLength";
    case K::ErrorInvalidParameter:
      return "ErrorInvalidParameter";
    case K::ErrorInvalidName:
      return "ErrorInvalidName";
    case K::ErrorWmiInstanceNotFound:
      return "ErrorWmiInstanceNotFound";
    case K::ErrorCtxClosePending:
      return "ErrorCtxClosePending";
    case K::ErrorUnknown:
      return "ErrorUnknown";
  }
  return "ErrorUnknown";
}

}  // namespace

// Only ErrorUnknown carries its code in the text: code 1234 shows as "ERROR: 1234" here and as
// "ErrorUnknown(1234)" in debug.
std::string display(const EtwError& e) {
  if (e.kind == EtwError::Kind::ErrorUnknown) return "ERROR: " + std::to_string(e.code);
  return std::string(kind_name(e.kind));
}

std::string debug(const EtwError& e) {
  if (e.kind == EtwError::Kind::ErrorUnknown) return "ErrorUnknown(" + std::to_string(e.code) + ")";
  return std::string(kind_name(e.kind));
}

std::ostream& operator<<(std::ostream& os, const EtwError& e) {
  return os << display(e);
}

// Zero and the listed codes map to their kinds, and any other code becomes ErrorUnknown with the
// code kept. The close-pending case writes through the log, so the log must hold a buffer whenever
// that code can arrive.
Status check_status(uint32_t code, SysLog log) {
  using K = EtwError::Kind;
  switch (code) {
    case status::kSuccess:
      return {};
    case status::kAccessDenied:
      return err(EtwError{K::ErrorAccessDenied});
    case status::kBadLength:
      return err(EtwError{K::ErrorBadLength});
    case status::kInvalidParameter:
      return err(EtwError{K::ErrorInvalidParameter});
    case status::kInvalidName:
      return err(EtwError{K::ErrorInvalidName});
    case status::kWmiInstanceNotFound:
      return err(EtwError{K::ErrorWmiInstanceNotFound});
    case status::kCtxClosePending:
      write_console(stderr, "ERROR_CTX_CLOSE_PENDING....\n");
      log_line(*log, "このセッションの終了待ちをしています");
      // Drops this call's own share of the log before the wait.
      log.reset();
      // After half a second the close-pending answer is reported as success, so callers go on as
      // though the call had worked.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return {};
    default:
      return err(EtwError::unknown(code));
  }
}

// Returns the code unchanged so a call can be wrapped inline. Zero is logged as success and any
// other value as a failure with its number; the log must not be empty.
uint32_t log_api_result(uint32_t code, std::string_view api, SysLog log) {
  if (code == 0) {
    log_line(*log, std::string(api) + " 正常に行えました");
  } else {
    log_line(*log, std::string(api) + " 失敗しました: " + std::to_string(code));
  }
  return code;
}

std::string new_log_buffer() {
  return {};
}

// Every entry ends with one line feed; a line feed inside the text is neither split nor escaped.
void append_log_line(std::string& bytes, std::string_view text) {
  bytes.append(text);
  bytes.push_back('\n');
}

std::string log_text(const std::string& bytes) {
  return bytes;
}

// Appends under the buffer's mutex, which log_snapshot also takes, so a snapshot never holds half
// a line.
void log_line(SysLogBuffer& log, std::string_view text) {
  std::lock_guard lock(log.mutex);
  append_log_line(log.bytes, text);
}

std::string log_snapshot(SysLogBuffer& log) {
  std::lock_guard lock(log.mutex);
  return log_text(log.bytes);
}

// Only a backslash separates: "C:\Games\a.exe" gives "a.exe", a path with no backslash comes back
// whole, and a trailing backslash gives an empty name.
std::string file_name_of(std::string_view path) {
  auto slash = path.rfind('\\');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Each table gets its own lock holder. The start time is stored before the state is handed out, so
// no lock is needed for it here. The target name starts empty.
SharedStateHandle make_shared_state(SysLog sys_log, int64_t start_time_us) {
  auto state = std::make_shared<SharedState>();
  state->process_records = std::make_shared<Locked<ProcessRecords>>();
  state->process_names = std::make_shared<RwLocked<ProcessNames>>();
  state->process_locks = std::make_shared<RwLocked<ProcessLocks>>();
  state->target_name = std::make_shared<RwLocked<std::string>>();
  state->start_time_us = std::make_shared<RwLocked<int64_t>>();
  state->start_time_us->value = start_time_us;
  state->sys_log = std::move(sys_log);
  state->naming_failures = std::make_shared<Locked<NamingFailures>>();
  return state;
}

}  // namespace etw
