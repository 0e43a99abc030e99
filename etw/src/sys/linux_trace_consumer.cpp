// The trace system stand-in, consumer side: a consumer is a datagram socket in its session's
// folder. Producers send present events to it; the kernel adds the sender's credentials and
// the time of sending. ProcessTrace hands the events of the session's enabled providers to the
// callback one at a time, on the calling thread, until CloseTrace or the session's end.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "etw/error.hpp"
#include "etw/event_record.hpp"
#include "etw/trace_layout.hpp"
#include "linux.hpp"
#include "linux_trace.hpp"

namespace etw::sys::linux_impl {

using namespace linux_trace;

namespace {

constexpr uint32_t kCancelled = 1223;
constexpr int kBatch = 16;
// How often an idle consumer looks whether its session still exists.
constexpr auto kSessionCheck = std::chrono::milliseconds(250);
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifferenceSeconds = 11'644'473'600;

struct Consumer {
  std::string dir;
  uint64_t session_id = 0;
  std::string socket_path;
  Fd socket;
  Fd wake;  // eventfd, written by CloseTrace
  TraceLogfile logfile{};
  std::vector<EnabledProvider> providers;  // used by the processing thread only
  std::atomic<bool> processing{false};

  ~Consumer() {
    if (!socket_path.empty()) ::unlink(socket_path.c_str());
  }
};

struct ConsumerTable {
  std::mutex mutex;
  std::unordered_map<TraceHandle, std::shared_ptr<Consumer>> consumers;
  TraceHandle next = 1;
  std::atomic<uint64_t> sockets{0};
};

ConsumerTable& table() {
  static ConsumerTable t;
  return t;
}

TraceHandle refuse_open(Code code) {
  set_last_error(code);
  return kInvalidProcessTraceHandle;
}

int64_t filetime(const timespec& t) {
  return (static_cast<int64_t>(t.tv_sec) + kEpochDifferenceSeconds) * 10'000'000 + t.tv_nsec / 100;
}

// One received datagram with room for the credentials and the timestamp.
struct Slot {
  WireMessage message;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(timespec))];
  iovec iov;
};

struct Received {
  std::optional<ucred> sender;
  std::optional<timespec> sent;
};

Received read_control(msghdr& header) {
  Received r;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
      ucred u;
      std::memcpy(&u, CMSG_DATA(c), sizeof u);
      r.sender = u;
    } else if (c->cmsg_type == SCM_TIMESTAMPNS && c->cmsg_len == CMSG_LEN(sizeof(timespec))) {
      timespec t;
      std::memcpy(&t, CMSG_DATA(c), sizeof t);
      r.sent = t;
    }
  }
  return r;
}

enum class Outcome { Continue, SessionEnded, Cancelled };

class Processor {
 public:
  explicit Processor(Consumer& consumer) : c_(consumer) {
    for (int i = 0; i < kBatch; ++i) {
      slots_[i].iov = {&slots_[i].message, sizeof(WireMessage)};
    }
  }

  // Receives what is queued, at most one batch, and delivers it.
  Outcome receive_batch() {
    for (int i = 0; i < kBatch; ++i) {
      headers_[i] = {};
      headers_[i].msg_hdr.msg_iov = &slots_[i].iov;
      headers_[i].msg_hdr.msg_iovlen = 1;
      headers_[i].msg_hdr.msg_control = slots_[i].control;
      headers_[i].msg_hdr.msg_controllen = sizeof slots_[i].control;
    }
    int n = ::recvmmsg(c_.socket.get(), headers_, kBatch, MSG_DONTWAIT, nullptr);
    if (n <= 0) return Outcome::Continue;
    for (int i = 0; i < n; ++i) {
      Outcome o = deliver(headers_[i], slots_[i].message);
      if (o != Outcome::Continue) return o;
    }
    if (c_.logfile.BufferCallback != nullptr && c_.logfile.BufferCallback(&c_.logfile) == 0) {
      return Outcome::Cancelled;
    }
    return Outcome::Continue;
  }

  bool session_alive() const { return read_session_id(c_.dir) == c_.session_id; }

 private:
  Outcome deliver(mmsghdr& header, const WireMessage& message) {
    Received r = read_control(header.msg_hdr);
    if (header.msg_len != sizeof(WireMessage) || (header.msg_hdr.msg_flags & MSG_TRUNC) ||
        !r.sender || !is_well_formed(message)) {
      return Outcome::Continue;  // malformed: dropped
    }
    switch (message.kind) {
      case WireKind::Event:
        break;
      case WireKind::ProvidersChanged:
        if (r.sender->uid == ::geteuid()) c_.providers = read_providers(c_.dir);
        return Outcome::Continue;
      case WireKind::SessionEnded:
        return session_alive() ? Outcome::Continue : Outcome::SessionEnded;
    }
    if (!is_enabled(c_.providers, message.provider, message.level)) return Outcome::Continue;
    if (c_.logfile.EventRecordCallback == nullptr) return Outcome::Continue;

    timespec sent{};
    if (r.sent) {
      sent = *r.sent;
    } else {
      ::clock_gettime(CLOCK_REALTIME, &sent);
    }
    EventRecord record;
    record.process_id = static_cast<uint32_t>(r.sender->pid);
    record.timestamp = filetime(sent);
    record.provider_id = message.provider;
    record.event_id = message.event_id;
    record.user_context = c_.logfile.Context;
    c_.logfile.EventRecordCallback(&record);
    return Outcome::Continue;
  }

  Consumer& c_;
  Slot slots_[kBatch];
  mmsghdr headers_[kBatch];
};

uint32_t process(Consumer& consumer) {
  Processor processor(consumer);
  auto next_check = std::chrono::steady_clock::now() + kSessionCheck;
  for (;;) {
    pollfd fds[2] = {{consumer.wake.get(), POLLIN, 0}, {consumer.socket.get(), POLLIN, 0}};
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        next_check - std::chrono::steady_clock::now());
    int ready = ::poll(fds, 2, static_cast<int>(std::max<int64_t>(wait.count(), 0)));
    if (ready < 0 && errno != EINTR) return status::kInvalidHandle;
    if (fds[0].revents != 0) {
      // Closed: what was queued before the close is still delivered.
      if (processor.receive_batch() == Outcome::Cancelled) return kCancelled;
      return status::kSuccess;
    }
    if (fds[1].revents & POLLIN) {
      switch (processor.receive_batch()) {
        case Outcome::Continue:
          break;
        case Outcome::SessionEnded:
          return status::kSuccess;
        case Outcome::Cancelled:
          return kCancelled;
      }
    }
    if (std::chrono::steady_clock::now() >= next_check) {
      if (!processor.session_alive()) return status::kSuccess;
      next_check = std::chrono::steady_clock::now() + kSessionCheck;
    }
  }
}

bool has_queued(const Consumer& consumer) {
  pollfd fd{consumer.socket.get(), POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

}  // namespace

TraceHandle open_trace(void* logfile) {
  if (logfile == nullptr) return refuse_open(status::kInvalidParameter);
  const auto& lf = *static_cast<const TraceLogfile*>(logfile);
  const uint32_t wanted = kProcessTraceModeRealTime | kProcessTraceModeEventRecord;
  if ((lf.ProcessTraceMode & wanted) != wanted) {
    return refuse_open(status::kInvalidParameter);
  }
  if (Code code = check_session_name(lf.LoggerName)) {
    return refuse_open(code);
  }
  auto root = open_root();
  if (!root) return refuse_open(root.error());

  auto consumer = std::make_shared<Consumer>();
  consumer->dir = session_dir(root.value(), lf.LoggerName);
  if (Code code = check_session_dir(consumer->dir)) {
    return refuse_open(code);
  }
  auto id = read_session_id(consumer->dir);
  if (!id) return refuse_open(status::kWmiInstanceNotFound);
  consumer->session_id = *id;

  consumer->socket = Fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  consumer->wake = Fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!consumer->socket || !consumer->wake) {
    return refuse_open(status::kInvalidParameter);
  }
  const int on = 1;
  ::setsockopt(consumer->socket.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  ::setsockopt(consumer->socket.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);

  const std::string name = std::string(kConsumerPrefix) + std::to_string(::getpid()) + "-" +
                           std::to_string(table().sockets++) + "-" +
                           std::to_string(random_u64() % 1'000'000) + std::string(kConsumerSuffix);
  Fd dir_fd(::open(consumer->dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  auto address = socket_address(consumer->dir, dir_fd.get(), name);
  if (!address || ::bind(consumer->socket.get(), reinterpret_cast<const sockaddr*>(&*address),
                         sizeof *address) != 0) {
    return refuse_open(errno == EACCES ? status::kAccessDenied : status::kInvalidParameter);
  }
  consumer->socket_path = consumer->dir + "/" + name;
  // Read after binding: a change made from now on reaches the socket as a notice.
  consumer->providers = read_providers(consumer->dir);
  consumer->logfile = lf;

  auto& t = table();
  std::lock_guard lock(t.mutex);
  TraceHandle handle = t.next++;
  t.consumers.emplace(handle, std::move(consumer));
  set_last_error(status::kSuccess);
  return handle;
}

uint32_t process_trace(TraceHandle* handles, uint32_t count, void*, void*) {
  if (handles == nullptr || count != 1) return status::kInvalidParameter;
  std::shared_ptr<Consumer> consumer;
  {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.consumers.find(handles[0]);
    if (found == t.consumers.end()) return status::kInvalidHandle;
    consumer = found->second;
  }
  consumer->processing = true;
  uint32_t result = process(*consumer);
  consumer->processing = false;
  return result;
}

uint32_t close_trace(TraceHandle handle) {
  std::shared_ptr<Consumer> consumer;
  {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.consumers.find(handle);
    if (found == t.consumers.end()) return status::kInvalidHandle;
    consumer = std::move(found->second);
    t.consumers.erase(found);
  }
  // Events still queued for a running ProcessTrace are delivered before it returns.
  const bool pending = consumer->processing && has_queued(*consumer);
  const uint64_t one = 1;
  (void)::write(consumer->wake.get(), &one, sizeof one);
  return pending ? status::kCtxClosePending : status::kSuccess;
}

}  // namespace etw::sys::linux_impl
