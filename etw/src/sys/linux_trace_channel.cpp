// The way from a producer to a consumer: a sequenced-packet connection whose one message hands
// the consumer the read end of the producer's pipe, the producer's buffer for that consumer; or,
// the other way, the consumer's refusal to take the producer in.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "linux_trace.hpp"

namespace etw::sys::linux_trace {

namespace {

constexpr int kBufferBytes = static_cast<int>(kBufferEvents * sizeof(EventWire));

bool send_hello(int connection, int buffer_reader) {
  Hello hello{};
  hello.magic = kHelloMagic;
  hello.version = kWireVersion;
  iovec iov{&hello, sizeof hello};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header{};
  header.msg_iov = &iov;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&header);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &buffer_reader, sizeof(int));
  return ::sendmsg(connection, &header, MSG_DONTWAIT | MSG_NOSIGNAL) ==
         static_cast<ssize_t>(sizeof hello);
}

// Closes every descriptor that came with a message.
void close_received(msghdr& header) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      ::close(fd);
    }
  }
}

// The single descriptor of a message, when it carries exactly one (other control data, such
// as credentials a sender attached, is no concern here).
std::optional<int> single_descriptor(msghdr& header) {
  std::optional<int> found;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    if (found || c->cmsg_len != CMSG_LEN(sizeof(int))) return std::nullopt;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    found = fd;
  }
  return found;
}

// A pipe's read end that this process may read without waiting.
bool is_pipe_reader(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY &&
         ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

std::optional<ProducerChannel> connect_producer(const std::string& dir, int dir_fd,
                                                const std::string& name) {
  auto address = socket_address(dir, dir_fd, name);
  if (!address) return std::nullopt;
  ProducerChannel channel;
  channel.connection = Fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!channel.connection) return std::nullopt;
  if (::connect(channel.connection.get(), reinterpret_cast<const sockaddr*>(&*address),
                sizeof *address) != 0) {
    // Nobody is bound to it any more: a consumer that ended without closing.
    if (errno == ECONNREFUSED) ::unlink((dir + "/" + name).c_str());
    return std::nullopt;
  }
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return std::nullopt;
  channel.keeper = Fd(ends[0]);
  channel.buffer = Fd(ends[1]);
  // Keeps the pipe's own size where the system allows no more.
  (void)::fcntl(channel.buffer.get(), F_SETPIPE_SZ, kBufferBytes);
  if (!send_hello(channel.connection.get(), channel.keeper.get())) return std::nullopt;
  return channel;
}

bool has_hung_up(const ProducerChannel& channel) {
  pollfd fd{channel.connection.get(), POLLIN, 0};
  return ::poll(&fd, 1, 0) != 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

HelloOutcome receive_hello(int connection) {
  Hello hello{};
  iovec iov{&hello, sizeof hello};
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int)) + CMSG_SPACE(sizeof(ucred))];
  msghdr header{};
  header.msg_iov = &iov;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(connection, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return {HelloOutcome::Waiting, {}};
  if (n <= 0) return {HelloOutcome::Refused, {}};
  std::optional<int> fd = single_descriptor(header);
  if (n != static_cast<ssize_t>(sizeof hello) || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
      hello.magic != kHelloMagic || hello.version != kWireVersion || !fd || !is_pipe_reader(*fd)) {
    close_received(header);
    return {HelloOutcome::Refused, {}};
  }
  return {HelloOutcome::Received, Fd(*fd)};
}

void send_refusal(int connection, RefusalReason reason) {
  const Refusal refusal{kRefusalMagic, kWireVersion, static_cast<uint8_t>(reason), {}};
  (void)::send(connection, &refusal, sizeof refusal, MSG_DONTWAIT | MSG_NOSIGNAL);
}

std::optional<uint8_t> receive_refusal(int connection) {
  Refusal refusal{};
  // MSG_TRUNC: the length of a longer message, which is then no refusal.
  auto receive = [&] {
    return ::recv(connection, &refusal, sizeof refusal, MSG_DONTWAIT | MSG_TRUNC);
  };
  ssize_t n = receive();
  // A consumer that closed with our hello unread leaves a reset, reported before its message.
  if (n < 0 && errno == ECONNRESET) n = receive();
  if (n != static_cast<ssize_t>(sizeof refusal) || refusal.magic != kRefusalMagic ||
      refusal.version != kWireVersion) {
    return std::nullopt;
  }
  return refusal.reason;
}

std::string describe_refusal(uint8_t reason) {
  if (reason == static_cast<uint8_t>(RefusalReason::Full)) {
    return "it holds as many producers as its descriptors leave room for";
  }
  return "reason " + std::to_string(reason);
}

std::optional<uint32_t> peer_pid(int connection) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof credentials || credentials.pid <= 0) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(credentials.pid);
}

}  // namespace etw::sys::linux_trace
