// A consumer's processing: it takes producers in as they connect, reads their buffers in turn
// and hands the events of the session's enabled providers to the callback.
//
// Connections are held only as far as the descriptor limit leaves room for the program's own
// files: one that has not said hello within a few seconds is closed, and at the limit a newcomer
// takes the place of the oldest one still waiting for its hello. Only a newcomer that finds every
// place held by a producer whose buffer is read is refused, and told so.

#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "etw/error.hpp"
#include "linux_trace_consumer.hpp"

namespace etw::sys::linux_impl {

using namespace linux_trace;

namespace {

constexpr uint32_t kCancelled = 1223;
// How often the consumer looks at its session's state without being told of a change.
constexpr auto kSessionCheck = std::chrono::milliseconds(250);
constexpr size_t kChunkEvents = 2048;
constexpr size_t kChunkBytes = kChunkEvents * sizeof(EventWire);
constexpr int kReadyAtOnce = 64;
// How long a connection may wait for its hello; a producer sends it together with its connect.
constexpr auto kHelloWait = std::chrono::seconds(3);

void watch(int epoll, int fd, void* tag) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = tag;
  (void)::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

// A buffer's description is shared with its producer, so closing our descriptor would leave
// it in the epoll set: it is taken out first.
void unwatch(int epoll, int fd) {
  if (fd >= 0) (void)::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
}

size_t queued_bytes(int fd) {
  int queued = 0;
  return ::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0 ? static_cast<size_t>(queued) : 0;
}

}  // namespace

struct Consumer::Link {
  Fd connection;
  Fd buffer;  // the producer's buffer; none until its hello has come
  uint32_t pid = 0;
  std::chrono::steady_clock::time_point accepted;
  size_t carried = 0;  // bytes of an incomplete record, kept for the next read
  unsigned char carry[sizeof(EventWire)];
};

Consumer::Consumer() : chunk_(kChunkEvents) {}

Consumer::~Consumer() {
  if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
}

void Consumer::accept_producers() {
  for (;;) {
    Fd connection(accept_connection(listener_.get()));
    if (!connection) {
      if (errno == ECONNABORTED || errno == EINTR) continue;
      // No descriptor left: the listener stays readable, and watching it would only spin.
      if (errno == EMFILE || errno == ENFILE) pause_listening();
      return;
    }
    std::optional<uint32_t> pid = peer_pid(connection.get());
    if (!pid) continue;
    take_in(std::move(connection), *pid);
  }
}

// A producer's hello comes with its connect, so it is usually there at once: taken now, it makes
// the newcomer a producer whose place is kept.
void Consumer::take_in(Fd connection, uint32_t pid) {
  HelloOutcome hello = receive_hello(connection.get());
  if (hello.state == HelloOutcome::Refused) return;
  if (links_.size() >= producer_limit_ && !make_room()) {
    return send_refusal(connection.get(), RefusalReason::Full);
  }
  auto link = std::make_unique<Link>();
  link->connection = std::move(connection);
  link->pid = pid;
  link->accepted = std::chrono::steady_clock::now();
  Link& held = *link;
  {
    std::lock_guard lock(links_mutex_);
    links_.push_back(std::move(link));
  }
  if (hello.state == HelloOutcome::Received) {
    hold_buffer(held, std::move(hello.buffer));
  } else {
    watch(epoll_.get(), held.connection.get(), &held);
  }
}

// Closes, without a word, the oldest connection still waiting for its hello; false when every
// place is a producer's. Links are kept in the order they came.
bool Consumer::make_room() {
  auto waiting = std::find_if(links_.begin(), links_.end(),
                              [](const std::unique_ptr<Link>& link) { return !link->buffer; });
  if (waiting == links_.end()) return false;
  remove(**waiting);
  return true;
}

void Consumer::take_buffer(Link& link) {
  HelloOutcome hello = receive_hello(link.connection.get());
  if (hello.state == HelloOutcome::Waiting) return;
  if (hello.state == HelloOutcome::Refused) return remove(link);
  unwatch(epoll_.get(), link.connection.get());
  hold_buffer(link, std::move(hello.buffer));
}

// The connection stays open, unwatched: its end tells the producer that this consumer went.
void Consumer::hold_buffer(Link& link, Fd buffer) {
  watch(epoll_.get(), buffer.get(), &link);
  std::lock_guard lock(links_mutex_);
  link.buffer = std::move(buffer);
}

void Consumer::remove(Link& link) {
  unwatch(epoll_.get(), link.connection.get());
  unwatch(epoll_.get(), link.buffer.get());
  std::lock_guard lock(links_mutex_);
  std::erase_if(links_, [&](const std::unique_ptr<Link>& l) { return l.get() == &link; });
}

void Consumer::drop_silent_links() {
  const auto deadline = std::chrono::steady_clock::now() - kHelloWait;
  std::vector<Link*> silent;
  for (auto& link : links_) {
    if (!link->buffer && link->accepted <= deadline) silent.push_back(link.get());
  }
  for (Link* link : silent)
    remove(*link);
}

void Consumer::pause_listening() {
  unwatch(epoll_.get(), listener_.get());
  listening_ = false;
}

void Consumer::resume_listening() {
  if (listening_) return;
  watch(epoll_.get(), listener_.get(), &listener_);
  listening_ = true;
}

Consumer::Read Consumer::read_from(Link& link, size_t limit) {
  auto* bytes = reinterpret_cast<unsigned char*>(chunk_.data());
  std::memcpy(bytes, link.carry, link.carried);
  const size_t room = std::min(kChunkBytes - link.carried, limit);
  ssize_t n;
  {
    std::lock_guard lock(links_mutex_);
    n = ::read(link.buffer.get(), bytes + link.carried, room);
    if (n > 0) in_hand_ = (link.carried + static_cast<size_t>(n)) / sizeof(EventWire);
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return {Outcome::Continue, 0, false};
  if (n <= 0) {  // every writer has gone: the producer has ended
    remove(link);
    return {Outcome::Continue, 0, true};
  }
  const size_t total = link.carried + static_cast<size_t>(n);
  const size_t count = total / sizeof(EventWire);
  link.carried = total % sizeof(EventWire);
  std::memcpy(link.carry, bytes + count * sizeof(EventWire), link.carried);
  // A provider change made before these events were written has been reported by now.
  apply(watch_->take());
  return {deliver(link, count), static_cast<size_t>(n), false};
}

Consumer::Outcome Consumer::deliver(const Link& link, size_t count) {
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const EventWire& e = chunk_[i];
    if (is_well_formed(e) && is_enabled(providers_.providers, e.provider, e.level)) {
      chunk_[kept++] = e;
    }
  }
  in_hand_ = kept;
  for (size_t i = 0; i < kept; ++i) {
    in_hand_.fetch_sub(1, std::memory_order_relaxed);
    if (logfile_.EventRecordCallback == nullptr) continue;
    EventRecord record;
    record.process_id = link.pid;
    record.timestamp = chunk_[i].timestamp;
    record.provider_id = chunk_[i].provider;
    record.event_id = chunk_[i].event_id;
    record.user_context = logfile_.Context;
    logfile_.EventRecordCallback(&record);
  }
  if (logfile_.BufferCallback != nullptr && logfile_.BufferCallback(&logfile_) == 0) {
    return Outcome::Cancelled;
  }
  return Outcome::Continue;
}

void Consumer::apply(SessionWatch::Changes changes) {
  if (changes.providers) {
    ProviderList now = read_providers(dir_);
    if (now.generation != providers_.generation) providers_ = std::move(now);
  }
  if (changes.session && !session_alive()) session_ended_ = true;
}

bool Consumer::session_alive() const {
  return read_session_id(dir_) == session_id_;
}

// Delivers what waits now, not what keeps coming.
Consumer::Outcome Consumer::drain() {
  accept_producers();
  std::vector<Link*> links;
  for (auto& link : links_)
    links.push_back(link.get());
  for (Link* link : links) {
    if (!link->buffer) take_buffer(*link);
  }
  links.clear();
  for (auto& link : links_) {
    if (link->buffer) links.push_back(link.get());
  }
  for (Link* link : links) {
    for (size_t left = queued_bytes(link->buffer.get()); left > 0;) {
      Read read = read_from(*link, left);
      if (read.outcome == Outcome::Cancelled) return Outcome::Cancelled;
      if (read.gone || read.bytes == 0) break;
      left -= std::min(left, read.bytes);
    }
  }
  return Outcome::Continue;
}

bool Consumer::has_pending() {
  std::lock_guard lock(links_mutex_);
  if (in_hand_ > 0) return true;
  return std::any_of(links_.begin(), links_.end(), [](const std::unique_ptr<Link>& link) {
    return link->buffer && queued_bytes(link->buffer.get()) >= sizeof(EventWire);
  });
}

uint32_t Consumer::process() {
  processing_ = true;
  const uint32_t status = run();
  processing_ = false;
  return status;
}

uint32_t Consumer::run() {
  auto finish = [&] { return drain() == Outcome::Cancelled ? kCancelled : status::kSuccess; };
  auto next_check = std::chrono::steady_clock::now() + kSessionCheck;
  epoll_event ready[kReadyAtOnce];
  for (;;) {
    // Rounded up: in the last millisecond before the check a wait rounded down would be 0 and
    // the loop would spin.
    auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(next_check - std::chrono::steady_clock::now());
    int n = ::epoll_wait(epoll_.get(), ready, kReadyAtOnce,
                         static_cast<int>(std::max<int64_t>(wait.count(), 0)));
    if (n < 0 && errno != EINTR) return status::kInvalidHandle;
    // Taken in after the others: a newcomer may close a link whose readiness is in this batch.
    bool connecting = false;
    for (int i = 0; i < n; ++i) {
      void* tag = ready[i].data.ptr;
      if (tag == &wake_) return finish();  // closed
      if (tag == watch_.get()) {
        apply(watch_->take());
      } else if (tag == &listener_) {
        connecting = true;
      } else if (auto& link = *static_cast<Link*>(tag); !link.buffer) {
        take_buffer(link);
      } else if (read_from(link, kChunkBytes).outcome == Outcome::Cancelled) {
        return kCancelled;
      }
    }
    if (connecting) accept_producers();
    if (std::chrono::steady_clock::now() >= next_check) {
      apply({.providers = true, .session = true});
      drop_silent_links();
      resume_listening();
      next_check = std::chrono::steady_clock::now() + kSessionCheck;
    }
    if (session_ended_) return finish();
  }
}

}  // namespace etw::sys::linux_impl
