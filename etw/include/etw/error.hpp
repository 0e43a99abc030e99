#pragma once
// The capture's error value, made from Windows status codes, and the status check.

#include <cstdint>
#include <ostream>
#include <string>

#include "etw/result.hpp"
#include "etw/syslog.hpp"

namespace etw {

struct EtwError {
  enum class Kind : uint8_t {
    ErrorSuccess,
    ErrorAccessDenied,
    ErrorBadLength,
    ErrorInvalidParameter,
    ErrorInvalidName,
    ErrorWmiInstanceNotFound,
    ErrorCtxClosePending,
    ErrorUnknown,
  };
  Kind kind = Kind::ErrorSuccess;
  uint32_t code = 0;  // only for ErrorUnknown

  static EtwError unknown(uint32_t code) { return {Kind::ErrorUnknown, code}; }
  friend bool operator==(const EtwError&, const EtwError&) = default;
};

std::string display(const EtwError& e);  // "ErrorAccessDenied", "ERROR: 1223"
std::string debug(const EtwError& e);    // "ErrorAccessDenied", "ErrorUnknown(1223)"
std::ostream& operator<<(std::ostream& os, const EtwError& e);  // display form

using Status = Result<void, EtwError>;

namespace status {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandle = 6;
inline constexpr uint32_t kBadLength = 24;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kInsufficientBuffer = 122;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kWmiInstanceNotFound = 4201;
inline constexpr uint32_t kCtxClosePending = 7007;
}  // namespace status

// Turns a Windows status into success or an EtwError. 7007 (close pending) prints a console
// line, logs one line, waits 500 ms and counts as success. Must not be called with the log's
// lock held.
Status check_status(uint32_t status, SysLog log);

// Logs "{api} 正常に行えました" or "{api} 失敗しました: {code}" and returns code.
uint32_t log_api_result(uint32_t code, std::string_view api, SysLog log);

}  // namespace etw
