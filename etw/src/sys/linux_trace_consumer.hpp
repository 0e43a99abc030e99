#pragma once
// One consumer of a session: its listening socket, the producers' buffers it has taken in, its
// watch on the session's folder, and the processing that hands events to the callback.

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "etw/trace_layout.hpp"
#include "linux_trace.hpp"

namespace etw::sys::linux_impl {

// Tells a consumer of changes to its session's folder: a new provider list, or the folder gone.
// Without a kernel watch (none left for this user) every look reports a possible change of the
// providers, and the session's end is found by the periodic check alone.
class SessionWatch {
 public:
  explicit SessionWatch(const std::string& dir);
  int fd() const { return fd_.get(); }  // readable when something changed; -1 without a watch
  struct Changes {
    bool providers = false;
    bool session = false;
  };
  // What changed since the last look; never waits.
  Changes take();

 private:
  linux_trace::Fd fd_;
};

// How a new consumer's socket starts listening: ::listen, unless a test has put in its own to act
// while the socket is bound and not yet listening (none puts ::listen back).
using ListenCall = int (*)(int socket, int backlog);
void set_consumer_listen(ListenCall call);

// How a consumer accepts a connection: ::accept4, unless a test has put in its own, to answer as
// a process with no descriptor left would (none puts ::accept4 back).
using AcceptCall = int (*)(int socket, sockaddr* address, socklen_t* length, int flags);
void set_consumer_accept(AcceptCall call);
// A connection waiting on the listener, non-blocking, through the accept call in place.
int accept_connection(int listener);

// How many producers a consumer holds at once: as many as the process's descriptor limit leaves
// room for beside a reserve for the program's own files, unless a test has set its own number (0
// puts the derived one back). A consumer reads it when it opens.
void set_consumer_producer_limit(size_t limit);

class Consumer {
 public:
  // Opens a consumer of the logfile's session; the Windows status when it cannot.
  static std::shared_ptr<Consumer> open(const TraceLogfile& logfile, linux_trace::Code& status);
  ~Consumer();

  // ProcessTrace: delivers events until close() or the session's end.
  uint32_t process();
  // Ends a running process() once what is queued now has been delivered; whether present events
  // were still waiting for delivery.
  bool close();

 private:
  struct Link;  // one producer's connection and buffer
  enum class Outcome { Continue, Cancelled };
  struct Read {
    Outcome outcome;
    size_t bytes;  // taken from the buffer
    bool gone;     // the producer has ended and its link is removed
  };

  Consumer();
  uint32_t run();
  void accept_producers();
  void take_in(linux_trace::Fd connection, uint32_t pid);
  bool make_room();
  void take_buffer(Link& link);
  void hold_buffer(Link& link, linux_trace::Fd buffer);
  void remove(Link& link);
  void drop_silent_links();
  void pause_listening();
  void resume_listening();
  // Reads at most a chunk (and at most `limit` bytes) of a producer's buffer and delivers it.
  Read read_from(Link& link, size_t limit);
  Outcome deliver(const Link& link, size_t count);
  void apply(SessionWatch::Changes changes);
  bool session_alive() const;
  Outcome drain();
  bool has_pending();

  std::string dir_;
  uint64_t session_id_ = 0;
  std::string socket_path_;
  linux_trace::Fd listener_;
  linux_trace::Fd wake_;   // eventfd, written by close()
  linux_trace::Fd epoll_;  // the listener, the wake, the watch, connections and buffers
  std::unique_ptr<SessionWatch> watch_;
  TraceLogfile logfile_{};
  linux_trace::ProviderList providers_;  // used by the processing thread only
  bool session_ended_ = false;           // used by the processing thread only
  size_t producer_limit_ = 0;            // links held at once
  bool listening_ = true;                // the listener is watched; processing thread only
  std::atomic<bool> processing_{false};

  // Links change, and buffers are read, under this lock, so that close() can tell whether
  // anything is still waiting.
  std::mutex links_mutex_;
  std::vector<std::unique_ptr<Link>> links_;
  std::atomic<size_t> in_hand_{0};  // events read from a buffer and not yet delivered

  std::vector<linux_trace::EventWire> chunk_;  // used by the processing thread only
};

}  // namespace etw::sys::linux_impl
