// A same-user process that takes a trace consumer's places: opens COUNT connections to the
// consumer's socket, sends nothing on them and holds them until it is ended. It raises its own
// descriptor limit to what that needs, and prints "holding COUNT" once they are all open.
//   hold_idle_connections SOCKET COUNT

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool raise_descriptor_limit(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
  limit.rlim_cur = wanted;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 0;
  const std::string_view count_text = argc == 3 ? argv[2] : "";
  auto [end, ec] = std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
  if (argc != 3 || ec != std::errc() || end != count_text.data() + count_text.size()) {
    std::fputs("usage: hold_idle_connections SOCKET COUNT\n", stderr);
    return 2;
  }
  // From the socket's folder, so that a long path still fits an address.
  const std::string path = argv[1];
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && ::chdir(path.substr(0, slash + 1).c_str()) != 0) {
    std::perror("hold_idle_connections: chdir");
    return 1;
  }
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.size() >= sizeof address.sun_path) {
    std::fputs("hold_idle_connections: the socket's name is too long\n", stderr);
    return 1;
  }
  std::memcpy(address.sun_path, name.c_str(), name.size());
  if (!raise_descriptor_limit(count + 64)) {
    std::fprintf(stderr, "hold_idle_connections: no descriptor limit of %zu\n", count + 64);
    return 1;
  }
  std::vector<int> held;
  for (size_t i = 0; i < count; ++i) {
    const int connection = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (connection < 0 ||
        ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      std::fprintf(stderr, "hold_idle_connections: connection %zu: %s\n", i + 1,
                   std::strerror(errno));
      return 1;
    }
    held.push_back(connection);
  }
  std::printf("holding %zu\n", held.size());
  std::fflush(stdout);
  for (;;)
    ::pause();
}
