#pragma once
// POSIX only: things other than a regular file in a file's place, for tests of files that must be
// regular ones.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os_error_text.hpp"

namespace velmora::testing_support {

// Binds a socket at `path` and closes it; the name stays. Whether that worked.
inline bool make_socket_file(const char* path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

struct NonRegularFile {
  std::string label;
  std::function<bool()> make;  // makes it in the working directory; whether that worked
  std::string kept;            // the path whose kind must stay
  std::filesystem::file_type kind;
  std::string reason;  // the error text a refusal gives
};

// A FIFO, a link to one, a socket and a folder under `name` in the working directory.
inline std::vector<NonRegularFile> non_regular_files(const std::string& name) {
  using std::filesystem::file_type;
  const std::string fifo = "Is a FIFO, not a regular file";
  return {
      {"a FIFO", [name] { return ::mkfifo(name.c_str(), 0644) == 0; }, name, file_type::fifo, fifo},
      {"a link to a FIFO",
       [name] { return ::mkfifo("pipe", 0644) == 0 && ::symlink("pipe", name.c_str()) == 0; },
       "pipe", file_type::fifo, fifo},
      {"a socket", [name] { return make_socket_file(name.c_str()); }, name, file_type::socket,
       "Is a socket, not a regular file"},
      {"a folder", [name] { return std::filesystem::create_directory(name); }, name,
       file_type::directory, os_error_text(EISDIR, 5)},
  };
}

}  // namespace velmora::testing_support
