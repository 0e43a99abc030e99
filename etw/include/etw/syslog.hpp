#pragma once
// The system log: a locked buffer of UTF-8 text, one "\n" after every appended piece.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace etw {

struct SysLogBuffer {
  std::mutex mutex;
  std::string bytes;
};
using SysLog = std::shared_ptr<SysLogBuffer>;

std::string new_log_buffer();
// The caller holds the buffer's lock.
void append_log_line(std::string& bytes, std::string_view text);
// The caller holds the buffer's lock.
std::string log_text(const std::string& bytes);

// Takes the lock, appends one line, releases the lock.
void log_line(SysLogBuffer& log, std::string_view text);
// Takes the lock and copies the whole text.
std::string log_snapshot(SysLogBuffer& log);

inline SysLog make_sys_log() {
  auto log = std::make_shared<SysLogBuffer>();
  log->bytes = new_log_buffer();
  return log;
}

// The part of a Windows path after its last backslash.
std::string file_name_of(std::string_view path);

}  // namespace etw
