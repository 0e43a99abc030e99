#include "app/close/syslog_file.hpp"

#include "app/close/syslog_file_os.hpp"
#include "app/console.hpp"

namespace velmora {

void write_syslog(const etw::SysLog& log, const std::string& path) {
  auto failure = os::write_file_once(path, [&] { return etw::log_snapshot(*log); });
  if (failure) print_error_line("cannot create " + path + ": " + *failure);
}

}  // namespace velmora
