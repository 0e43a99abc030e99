/*
 * Passes the snapshot to replace_file as a callback; any error text it returns becomes one
 * error-stream line.
 */
#include "app/close/syslog_file.hpp"

#include "app/console.hpp"

namespace velmora {

void write_syslog(const etw::SysLog& log, const std::string& path,
                  const os::FileWriteCalls& calls) {
  auto saved = os::replace_file(
      path, [&] { return etw::log_snapshot(*log); }, calls);
  if (!saved) print_error_line("cannot write " + path + ": " + saved.error());
}

}  // namespace velmora
