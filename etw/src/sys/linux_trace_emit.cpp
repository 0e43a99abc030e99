// Present events from a producer process: one connected datagram socket per consumer of every
// session that enabled the provider.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <string>
#include <vector>

#include "etw/trace_emit.hpp"
#include "linux_trace.hpp"

namespace etw::sys {

using namespace linux_trace;

struct PresentEmitter::Targets {
  struct Consumer {
    std::vector<EnabledProvider> providers;  // of the consumer's session
    Fd socket;                               // connected to the consumer
  };
  std::vector<Consumer> consumers;
  bool stale = false;
};

PresentEmitter::PresentEmitter() : targets_(std::make_unique<Targets>()) {}
PresentEmitter::~PresentEmitter() = default;

namespace {

std::vector<std::string> session_names(const std::string& root) {
  std::vector<std::string> names;
  DIR* d = ::opendir(sessions_dir(root).c_str());
  if (d == nullptr) return names;
  while (dirent* entry = ::readdir(d)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  ::closedir(d);
  return names;
}

// A socket connected to the consumer, or none when it has gone (its file is then removed).
Fd connect_to(const std::string& dir, int dir_fd, const std::string& name) {
  auto address = socket_address(dir, dir_fd, name);
  if (!address) return {};
  Fd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return {};
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    // Nobody is bound to it any more: a consumer that ended without closing.
    if (errno == ECONNREFUSED) ::unlink((dir + "/" + name).c_str());
    return {};
  }
  return socket;
}

}  // namespace

void PresentEmitter::refresh() {
  targets_->consumers.clear();
  targets_->stale = false;
  auto root = open_root();
  if (!root) return;
  for (const std::string& session : session_names(root.value())) {
    const std::string dir = session_dir(root.value(), session);
    if (check_session_dir(dir) != 0) continue;
    std::vector<EnabledProvider> providers = read_providers(dir);
    if (providers.empty()) continue;
    Fd dir_fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : consumer_sockets(dir)) {
      Fd socket = connect_to(dir, dir_fd.get(), name);
      if (socket) targets_->consumers.push_back({providers, std::move(socket)});
    }
  }
}

size_t PresentEmitter::emit(const Guid& provider, uint16_t event_id, uint8_t level) {
  const auto now = std::chrono::steady_clock::now();
  if (targets_->stale || now - refreshed_ >= kRefreshInterval) {
    refresh();
    refreshed_ = now;
  }
  const WireMessage message = make_message(WireKind::Event, provider, event_id, level);
  size_t reached = 0;
  for (auto& consumer : targets_->consumers) {
    if (!is_enabled(consumer.providers, provider, level)) continue;
    ssize_t sent =
        ::send(consumer.socket.get(), &message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(sizeof message)) {
      ++reached;
    } else if (errno == ECONNREFUSED || errno == ENOTCONN) {
      targets_->stale = true;
    }
  }
  return reached;
}

}  // namespace etw::sys
