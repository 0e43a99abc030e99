#pragma once
// The file system's text for an error as the program reports it on this system: strerror's
// text on POSIX systems, the system's message on Windows.

#include <string>

#ifdef _WIN32
#include "platform/win/wide_text.hpp"
#else
#include <system_error>
#endif

namespace velmora::testing_support {

inline std::string os_error_text([[maybe_unused]] int posix_code,
                                 [[maybe_unused]] unsigned long windows_code) {
#ifdef _WIN32
  return win::error_text(windows_code);
#else
  return std::generic_category().message(posix_code);
#endif
}

}  // namespace velmora::testing_support
