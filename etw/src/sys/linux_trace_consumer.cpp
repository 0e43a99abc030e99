// The trace system stand-in, consumer side: a consumer is a listening socket in its session's
// folder. Producers connect to it and hand it their buffers; ProcessTrace hands the events of
// the session's enabled providers to the callback one at a time, on the calling thread, until
// CloseTrace or the session's end.

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "etw/error.hpp"
#include "etw/trace_layout.hpp"
#include "linux.hpp"
#include "linux_trace_consumer.hpp"

namespace etw::sys::linux_impl {

using namespace linux_trace;

namespace {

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

std::atomic<ListenCall> g_listen{nullptr};
std::atomic<size_t> g_producer_limit{0};
std::atomic<AcceptCall> g_accept{nullptr};

// Descriptors kept for the program's own files (result files, the settings, the system log, the
// GPU and the window), however many producers connect.
constexpr rlim_t kReservedDescriptors = 256;

size_t producer_limit() {
  if (const size_t set = g_producer_limit.load()) return set;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) limit.rlim_cur = 1024;
  const rlim_t descriptors = std::min<rlim_t>(limit.rlim_cur, 1 << 20);
  // Under a small limit half of it is kept; a link holds two: its connection and its buffer.
  const rlim_t reserve = std::min(kReservedDescriptors, descriptors / 2);
  return std::max<size_t>((descriptors - reserve) / 2, 1);
}

int start_listening(int socket) {
  const ListenCall call = g_listen.load();
  return call != nullptr ? call(socket, SOMAXCONN) : ::listen(socket, SOMAXCONN);
}

TraceHandle refuse_open(Code code) {
  set_last_error(code);
  return kInvalidProcessTraceHandle;
}

// Adds a source to the epoll set, tagged with what it stands for.
bool watch_in(int epoll, int fd, const void* tag) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = const_cast<void*>(tag);
  return fd < 0 || ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

void set_consumer_listen(ListenCall call) {
  g_listen = call;
}

void set_consumer_producer_limit(size_t limit) {
  g_producer_limit = limit;
}

void set_consumer_accept(AcceptCall call) {
  g_accept = call;
}

int accept_connection(int listener) {
  const AcceptCall call = g_accept.load();
  const int flags = SOCK_NONBLOCK | SOCK_CLOEXEC;
  return call != nullptr ? call(listener, nullptr, nullptr, flags)
                         : ::accept4(listener, nullptr, nullptr, flags);
}

std::shared_ptr<Consumer> Consumer::open(const TraceLogfile& lf, Code& status) {
  auto root = open_root();
  if (!root) {
    status = root.error();
    return nullptr;
  }
  std::shared_ptr<Consumer> c(new Consumer());
  c->dir_ = session_dir(root.value(), lf.LoggerName);
  if ((status = check_session_dir(c->dir_))) return nullptr;
  auto id = read_session_id(c->dir_);
  status = status::kWmiInstanceNotFound;
  if (!id) return nullptr;
  c->session_id_ = *id;

  // Watching first: every change from now on is seen, and the list read next is current.
  c->watch_ = std::make_unique<SessionWatch>(c->dir_);
  c->providers_ = read_providers(c->dir_);
  c->logfile_ = lf;
  c->producer_limit_ = producer_limit();

  status = status::kInvalidParameter;
  c->listener_ = Fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  c->wake_ = Fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  c->epoll_ = Fd(::epoll_create1(EPOLL_CLOEXEC));
  if (!c->listener_ || !c->wake_ || !c->epoll_) return nullptr;

  const std::string name = std::string(kConsumerPrefix) + std::to_string(::getpid()) + "-" +
                           std::to_string(table().sockets++) + "-" +
                           std::to_string(random_u64() % 1'000'000) + std::string(kConsumerSuffix);
  // Bound and listening under a name producers pass over, then renamed into place: a producer
  // that found the socket before it listened would take it for a dead consumer's and unlink it.
  const std::string unready = name + std::string(kUnreadySuffix);
  Fd dir_fd(::open(c->dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  auto address = socket_address(c->dir_, dir_fd.get(), unready);
  if (!address || ::bind(c->listener_.get(), reinterpret_cast<const sockaddr*>(&*address),
                         sizeof *address) != 0) {
    if (errno == EACCES) status = status::kAccessDenied;
    return nullptr;
  }
  c->socket_path_ = c->dir_ + "/" + unready;
  if (start_listening(c->listener_.get()) != 0) return nullptr;
  const std::string ready = c->dir_ + "/" + name;
  if (::rename(c->socket_path_.c_str(), ready.c_str()) != 0) return nullptr;
  c->socket_path_ = ready;

  if (!watch_in(c->epoll_.get(), c->listener_.get(), &c->listener_) ||
      !watch_in(c->epoll_.get(), c->wake_.get(), &c->wake_) ||
      !watch_in(c->epoll_.get(), c->watch_->fd(), c->watch_.get())) {
    return nullptr;
  }
  status = status::kSuccess;
  return c;
}

bool Consumer::close() {
  const bool pending = processing_ && has_pending();
  const uint64_t one = 1;
  (void)::write(wake_.get(), &one, sizeof one);
  return pending;
}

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
  Code code = status::kSuccess;
  std::shared_ptr<Consumer> consumer = Consumer::open(lf, code);
  if (!consumer) return refuse_open(code);

  auto& t = table();
  std::lock_guard lock(t.mutex);
  TraceHandle handle = t.next++;
  t.consumers.emplace(handle, std::move(consumer));
  // As on Windows, success is the handle: the last error is left as it was.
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
  return consumer->process();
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
  // Events still waiting for a running ProcessTrace are delivered before it returns.
  return consumer->close() ? status::kCtxClosePending : status::kSuccess;
}

}  // namespace etw::sys::linux_impl
