// The trace system stand-in through the platform table: status codes, provider filtering,
// delivery with the kernel's credentials, malformed and silent producers, a consumer's places
// and its refusal, bursts and full buffers, provider switches, closing and damaged sessions.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "etw/error.hpp"
#include "etw/provider.hpp"
#include "etw/state.hpp"
#include "etw/sys.hpp"
#include "etw/trace_emit.hpp"
#include "etw/trace_layout.hpp"
#include "linux_trace.hpp"
#include "linux_trace_consumer.hpp"
#include "trace_test_support.hpp"

// Passed whole to posix_spawn, so the tool runs with this process's environment.
extern char** environ;

namespace etw {
namespace {

using sys::TraceHandle;
namespace linux_trace = sys::linux_trace;
using testing::IsolatedTraceRoot;

// Every call goes through the same platform table that the program itself uses.
const sys::TraceApi& api() {
  return sys::platform_trace_api();
}

// What the present_emitter tool wrote on stderr, and its exit status (-1 when it did not exit by
// itself within a minute).
struct ToolRun {
  std::string err;
  int status = -1;
};
// Runs the tool with its stderr on a pipe and reads until end of file, then reaps the child. If a
// minute goes by first, the child is killed and the status stays -1.
ToolRun run_present_emitter(std::vector<std::string> args) {
  args.insert(args.begin(), PRESENT_EMITTER_PATH);
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int ends[2];
  // With O_CLOEXEC the child keeps only the copy made on its stderr. Once it exits, no writer is
  // left and the read below sees end of file. A failure here returns an empty text with status -1.
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  linux_trace::Fd reader(ends[0]), writer(ends[1]);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, writer.get(), STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  // The parent closes its own write end. Without this the pipe would always have a writer, the
  // read would never see end of file, and only the one-minute limit would end the loop.
  writer = linux_trace::Fd();
  ToolRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (char chunk[256];;) {
    pollfd fd{reader.get(), POLLIN, 0};
    // The 100 ms poll lets the deadline be checked even while the child writes nothing.
    if (::poll(&fd, 1, 100) == 1) {
      const ssize_t n = ::read(reader.get(), chunk, sizeof chunk);
      // Zero means every writer has closed its end, which in practice is the child exiting. A read
      // error also ends the loop.
      if (n <= 0) break;
      run.err.append(chunk, static_cast<size_t>(n));
    } else if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);  // our own child, not yet reaped: the PID is still its
      break;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal leaves the status at -1.
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// The block that every start and stop in these tests passes: real-time mode, traced-GUID flag, and
// the name area right after the fixed part.
TraceProperties properties() {
  TraceProperties p{};
  p.buffer_size = sizeof p;
  p.flags = kWnodeFlagTracedGuid;
  p.log_file_mode = kRealTimeMode;
  p.logger_name_offset = kPropertiesSize;
  return p;
}

// Events the consumer delivered, in order.
struct Delivered {
  std::mutex mutex;
  std::vector<EventRecord> events;
  int buffers = 0;

  // Copies the record under the lock, so the record stays valid after the callback returns.
  static void ETW_CALLBACK on_event(EventRecord* e) {
    auto* self = static_cast<Delivered*>(e->user_context);
    std::lock_guard lock(self->mutex);
    self->events.push_back(*e);
  }
  // Counts the buffers handed over. Returning nonzero keeps processing going, by the trace API's
  // convention for buffer callbacks.
  static unsigned long ETW_CALLBACK on_buffer(TraceLogfile* lf) {
    auto* self = static_cast<Delivered*>(lf->Context);
    std::lock_guard lock(self->mutex);
    ++self->buffers;
    return 1;
  }
  // Locked, because the processing thread may still be appending.
  size_t count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  // Counts one provider's events only. The provider-switch tests use this to ignore the old
  // provider's events.
  size_t count(const Guid& provider) {
    std::lock_guard lock(mutex);
    return std::count_if(events.begin(), events.end(),
                         [&](const EventRecord& e) { return e.provider_id == provider; });
  }
};

// Each test gets its own isolated trace root, so sessions and consumer sockets never leak between
// tests.
class TraceSystem : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT so that a value can still be returned. A failed start shows as
  // a failure here and gives the handle 0.
  TraceHandle start(const char* name = "CurrentSession") {
    TraceHandle h = 0;
    TraceProperties p = properties();
    EXPECT_EQ(api().start_trace(&h, name, &p), 0u);
    return h;
  }
  // Code 1 enables; kControlCodeDisableProvider disables. Level 4 is the highest level delivered:
  // an emit at level 5 sends nothing.
  uint32_t enable(TraceHandle h, const Guid& g, uint32_t code = 1, uint8_t level = 4) {
    return api().enable_trace_ex2(h, &g, code, level, 0, 0, 0, nullptr);
  }
  // Handle 0 with a name stops the session by its name, which is how a session left by an earlier
  // run is stopped.
  uint32_t stop_by_name(const char* name = "CurrentSession") {
    TraceProperties p = properties();
    return api().control_trace(0, name, &p, kTraceControlStop);
  }
  // The logfile is cleared on each open, so no callback or mode from an earlier open carries over.
  TraceHandle open(const char* name = "CurrentSession",
                   EventRecordCallback on_event = &Delivered::on_event) {
    logfile = TraceLogfile{};
    logfile.LoggerName = const_cast<char*>(name);
    logfile.ProcessTraceMode = kProcessTraceModeRealTime | kProcessTraceModeEventRecord;
    logfile.EventRecordCallback = on_event;
    logfile.BufferCallback = &Delivered::on_buffer;
    logfile.Context = &delivered;
    return api().open_trace(&logfile);
  }
  // A consumer of a running session with the kernel's provider, opened to hold at most `limit`
  // producer connections, and processing.
  TraceHandle processing_consumer_holding(size_t limit) {
    TraceHandle h = start();
    EXPECT_EQ(enable(h, guids::kDxgKrnl), 0u);
    // The limit is set only around this open, so that only this consumer takes it. It goes back to
    // 0 before any other open can happen.
    sys::linux_impl::set_consumer_producer_limit(limit);
    TraceHandle consumer = open();
    sys::linux_impl::set_consumer_producer_limit(0);
    if (consumer != sys::kInvalidProcessTraceHandle) process(consumer);
    return consumer;
  }
  // Runs ProcessTrace on its own thread.
  void process(TraceHandle h) {
    processing = std::thread([this, h] {
      TraceHandle handles[] = {h};
      process_status = api().process_trace(handles, 1, nullptr, nullptr);
    });
  }
  uint32_t finish() {
    processing.join();
    return process_status;
  }
  // Delivered events add up over the whole test, so `n` is a running total, not a count for one
  // round.
  bool wait_for(size_t n) {
    return wait_until([&] { return delivered.count() >= n; });
  }
  template <class Done>
  static bool wait_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::string session_folder() { return root.trace_root() + "/sessions/CurrentSession"; }
  // The file name of the consumer's socket.
  std::string consumer_socket() {
    for (auto& entry : std::filesystem::directory_iterator(session_folder())) {
      if (entry.path().extension() == ".sock") return entry.path().filename();
    }
    return {};
  }
  sockaddr_un consumer_address() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = session_folder() + "/" + consumer_socket();
    // The address was zeroed and the copy stops one byte short, so sun_path always ends in a NUL,
    // even when the path is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
  }
  // A producer made by hand: its buffer takes whatever is written into it.
  std::optional<linux_trace::ProducerChannel> raw_producer() {
    return linux_trace::connect_producer(session_folder(), -1, consumer_socket());
  }
  // Writes the raw bytes of one wire event into the producer's buffer. A failed ASSERT returns
  // only from this helper, but the test is still marked failed.
  static void write_event(const linux_trace::ProducerChannel& channel,
                          const linux_trace::EventWire& event) {
    ASSERT_EQ(::write(channel.buffer.get(), &event, sizeof event),
              static_cast<ssize_t>(sizeof event));
  }
  // Sends one message with descriptors and, if given, credentials.
  static bool send_message(int socket, const void* data, size_t size, const std::vector<int>& fds,
                           const ucred* credentials = nullptr) {
    iovec iov{const_cast<void*>(data), size};
    // Room for up to four descriptors and one set of credentials, aligned so the cmsghdr headers
    // can be laid over it.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int)) + CMSG_SPACE(sizeof(ucred))] = {};
    msghdr header{};
    header.msg_iov = &iov;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    // Descriptors come first, then credentials. `used` counts only the parts actually filled, so
    // the kernel reads no empty header.
    size_t used = 0;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    if (!fds.empty()) {
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
      std::memcpy(CMSG_DATA(c), fds.data(), fds.size() * sizeof(int));
      used += CMSG_SPACE(fds.size() * sizeof(int));
      c = CMSG_NXTHDR(&header, c);
    }
    if (credentials != nullptr) {
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_CREDENTIALS;
      c->cmsg_len = CMSG_LEN(sizeof(ucred));
      std::memcpy(CMSG_DATA(c), credentials, sizeof(ucred));
      used += CMSG_SPACE(sizeof(ucred));
    }
    header.msg_controllen = used;
    // A message with neither part carries no control data at all.
    if (used == 0) header.msg_control = nullptr;
    // MSG_NOSIGNAL turns a write to a peer that hung up into an error instead of a SIGPIPE that
    // would end the test. It succeeds only when the whole message went out.
    return ::sendmsg(socket, &header, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  }
  // A connection to the consumer that says nothing.
  linux_trace::Fd idle_connection() {
    // SOCK_SEQPACKET, the type the consumer listens on. A failed connect returns an empty Fd, and
    // the tests check for that.
    linux_trace::Fd connection(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
    sockaddr_un address = consumer_address();
    if (::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      return linux_trace::Fd();
    }
    return connection;
  }
  // Whether the consumer has closed this connection, waiting for it at most `wait_ms`.
  static bool closed_by_consumer(const linux_trace::Fd& connection, int wait_ms = 0) {
    pollfd fd{connection.get(), POLLIN, 0};
    // The consumer's close shows as POLLHUP. With a wait of 0 this only looks once and does not
    // wait.
    return ::poll(&fd, 1, wait_ms) == 1 && (fd.revents & POLLHUP);
  }
  // Whether the consumer hangs up on a connection whose first message is this one.
  bool hello_is_refused(const void* data, size_t size, const std::vector<int>& fds) {
    linux_trace::Fd connection(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
    sockaddr_un address = consumer_address();
    if (::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !send_message(connection.get(), data, size, fds)) {
      return false;
    }
    pollfd fd{connection.get(), POLLIN, 0};
    return ::poll(&fd, 1, 5000) == 1 && (fd.revents & POLLHUP);
  }

  IsolatedTraceRoot root;
  TraceLogfile logfile{};
  Delivered delivered;
  std::thread processing;
  // Starts at ~0u, so a finish() that did not get a real ProcessTrace status shows as a failure,
  // not as 0.
  std::atomic<uint32_t> process_status{~0u};
};

TEST_F(TraceSystem, StatusCodesAsWindowsGivesThem) {
  TraceHandle h = start();
  TraceProperties p = properties();
  TraceHandle again = 0;
  // A second start of a running session's name is refused.
  EXPECT_EQ(api().start_trace(&again, "CurrentSession", &p), status::kAlreadyExists);
  EXPECT_STREQ(p.name_area, "");  // nothing written for a refused start

  struct Case {
    const char* what;
    uint32_t got;
    uint32_t expected;
  };
  TraceProperties small = properties();
  // 100 bytes is too short for the block itself.
  small.buffer_size = 100;
  TraceProperties no_room = properties();
  // "CurrentSession" and its terminator take 15 bytes, and 130 leaves less than that after the
  // name offset.
  no_room.buffer_size = 130;  // 15 bytes of name do not fit
  TraceProperties file_mode = properties();
  file_mode.log_file_mode = 0;
  TraceHandle unused = 0;
  // Each call runs while the array is built, in this order, while session `h` is still running.
  const Case cases[] = {
      {"start without properties", api().start_trace(&unused, "S", nullptr), 87},
      {"start without a name", api().start_trace(&unused, nullptr, &p), 87},
      {"start with a path as name", api().start_trace(&unused, "../S", &p), 123},
      {"start with a short block", api().start_trace(&unused, "S", &small), 24},
      {"start with no room for the name", api().start_trace(&unused, "CurrentSession", &no_room),
       24},
      {"start of a file session", api().start_trace(&unused, "S", &file_mode), 87},
      {"stop of a missing session", stop_by_name("Missing"), 4201},
      {"stop by an unknown handle", api().control_trace(h + 1000, nullptr, &p, 1), 6},
      {"query of the running session", api().control_trace(h, nullptr, &p, kTraceControlQuery), 0},
      {"enable on an unknown handle", enable(h + 1000, guids::kDxgKrnl), 6},
      {"enable without a provider", api().enable_trace_ex2(h, nullptr, 1, 4, 0, 0, 0, nullptr), 87},
      {"unknown control code", enable(h, guids::kDxgKrnl, 7), 87},
      {"process an unknown trace",
       [] {
         // ProcessTrace takes an array of handles, so the unknown handle goes through a
         // one-element array.
         TraceHandle x = 12345;
         return api().process_trace(&x, 1, nullptr, nullptr);
       }(),
       6},
      {"close an unknown trace", api().close_trace(12345), 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what;

  // An open of a session that does not exist fails, with the missing-session status as its last
  // error.
  EXPECT_EQ(open("Missing"), sys::kInvalidProcessTraceHandle);
  EXPECT_EQ(api().get_last_error(), 4201u);
  TraceHandle consumer = open();
  EXPECT_NE(consumer, sys::kInvalidProcessTraceHandle);
  EXPECT_EQ(api().get_last_error(), 4201u);  // a successful open leaves the last error alone
  EXPECT_EQ(api().close_trace(consumer), 0u);
  // After a close the handle is unknown, so a second close is refused.
  EXPECT_EQ(api().close_trace(consumer), 6u);

  EXPECT_EQ(stop_by_name(), 0u);
  EXPECT_EQ(api().control_trace(h, nullptr, &p, 1), 4201u);  // stopped by name before
  // Enabling a provider on a stopped session's handle gives the same missing-session status.
  EXPECT_EQ(enable(h, guids::kDxgKrnl), 4201u);
}

TEST_F(TraceSystem, StopWritesTheSessionNameIntoTheNameArea) {
  start();
  TraceProperties p = properties();
  ASSERT_EQ(api().control_trace(0, "CurrentSession", &p, kTraceControlStop), 0u);
  // The stop writes the stopped session's name back into the caller's block; the block from
  // properties() has room for it.
  EXPECT_STREQ(p.name_area, "CurrentSession");
}

TEST_F(TraceSystem, AFolderOpenToOthersIsRefused) {
  // The root is made beforehand with mode 0755, which is open to others.
  ASSERT_EQ(::mkdir(root.trace_root().c_str(), 0755), 0);
  TraceHandle h = 0;
  TraceProperties p = properties();
  EXPECT_EQ(api().start_trace(&h, "CurrentSession", &p), status::kAccessDenied);
  // The stop by name is refused for the same folder as well.
  EXPECT_EQ(stop_by_name(), status::kAccessDenied);
}

TEST_F(TraceSystem, DeliversOnlyEnabledProvidersWithTheSendersPidAndTheSendTime) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  ASSERT_NE(consumer, sys::kInvalidProcessTraceHandle);
  process(consumer);

  sys::PresentEmitter emitter;
  // Converts the clock to 100-ns ticks in the trace's epoch. The value is microseconds times 10,
  // plus the epoch difference kEpochDifferenceUs, also times 10.
  auto now_ticks = [] {
    auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(since_1970).count() * 10 +
           kEpochDifferenceUs * 10;
  };
  const int64_t before = now_ticks();
  EXPECT_EQ(emitter.emit(guids::kDxgi, 42), 0u);  // not enabled: not even sent
  // 1 means the event was sent to the one consumer.
  EXPECT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  EXPECT_EQ(emitter.emit(guids::kDxgKrnl, 5, 5), 0u);  // verbose: above the enabled level
  ASSERT_TRUE(wait_for(1));
  const int64_t after = now_ticks();

  // The close makes ProcessTrace return, which finish() then waits for.
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  // Read without the lock, since the processing thread has already been joined.
  ASSERT_EQ(delivered.events.size(), 1u);
  const EventRecord& e = delivered.events[0];
  EXPECT_EQ(e.process_id, static_cast<uint32_t>(::getpid()));
  EXPECT_EQ(e.provider_id, guids::kDxgKrnl);
  EXPECT_EQ(e.event_id, 166);
  EXPECT_EQ(e.user_context, &delivered);
  // `before` and `after` are whole microseconds, so a stamp with finer ticks can fall up to 9
  // ticks past `after`. The slack of 10 ticks covers that.
  EXPECT_GE(e.timestamp, before - 10);
  EXPECT_LE(e.timestamp, after + 10);
  EXPECT_GE(delivered.buffers, 1);
}

TEST_F(TraceSystem, DisablingAProviderStopsItsDelivery) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kD3D9), 0u);
  TraceHandle consumer = open();
  process(consumer);
  sys::PresentEmitter emitter;
  ASSERT_EQ(emitter.emit(guids::kD3D9, 1), 1u);
  ASSERT_TRUE(wait_for(1));

  ASSERT_EQ(enable(h, guids::kD3D9, kControlCodeDisableProvider, 0), 0u);
  // After two refresh intervals the emitter has read the provider list again, so it knows the
  // provider is off and sends nothing.
  std::this_thread::sleep_for(sys::PresentEmitter::kRefreshInterval * 2);
  EXPECT_EQ(emitter.emit(guids::kD3D9, 1), 0u);
  // A sender that has not looked again yet is filtered by the consumer itself.
  auto stale = raw_producer();
  ASSERT_TRUE(stale);
  write_event(*stale, linux_trace::make_event(guids::kD3D9, 1, 4, 0));
  // Gives the consumer time to read the stale event and drop it. The count of 1 below shows it was
  // filtered.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  EXPECT_EQ(delivered.events.size(), 1u);
}

TEST_F(TraceSystem, AConnectionThatNeverSaysHelloIsClosed) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  process(consumer);
  linux_trace::Fd idle = idle_connection();
  ASSERT_TRUE(idle);
  // The consumer must drop a connection that never sends its hello, within 30 s.
  EXPECT_TRUE(closed_by_consumer(idle, 30'000)) << "the silent connection is still held";

  sys::PresentEmitter emitter;
  // The consumer must still take in a producer that connects after the dropped one.
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  EXPECT_TRUE(wait_for(1)) << "the consumer takes no producer in after it";
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
}

// With every place taken by connections that say nothing, each newcomer takes the place of the
// oldest of them: a producer connecting then is delivered.
TEST_F(TraceSystem, AProducerIsTakenInWhileSilentConnectionsFillEveryPlace) {
  // A limit of three producer connections for this consumer.
  TraceHandle consumer = processing_consumer_holding(3);
  ASSERT_NE(consumer, sys::kInvalidProcessTraceHandle);
  std::vector<linux_trace::Fd> silent;
  for (int i = 0; i < 5; ++i) {
    silent.push_back(idle_connection());
    ASSERT_TRUE(silent.back());
  }

  // There are three places. Silent connections 0 to 2 fill them, 3 and 4 push out 0 and 1, and
  // this producer pushes out 2. That leaves 3, 4 and the producer.
  sys::PresentEmitter emitter;
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  ASSERT_TRUE(wait_for(1)) << "the producer was not taken in";
  // Long before the wait for their hello ends, only the two newest silent ones are still held.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(closed_by_consumer(silent[i]), i < 3) << "silent connection " << i;
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  // The emitter runs in this process, so the event carries this process's pid.
  EXPECT_EQ(delivered.events[0].process_id, static_cast<uint32_t>(::getpid()));
}

TEST_F(TraceSystem, ANewcomerFindingEveryPlaceHeldByProducersIsRefusedAndToldWhy) {
  // Two places, both filled below by producers that have said hello.
  TraceHandle consumer = processing_consumer_holding(2);
  ASSERT_NE(consumer, sys::kInvalidProcessTraceHandle);
  auto first = raw_producer();
  auto second = raw_producer();
  ASSERT_TRUE(first && second);
  const auto event = linux_trace::make_event(guids::kDxgKrnl, 166, 4, 0);
  write_event(*first, event);
  write_event(*second, event);
  // Two events delivered show that both producers were taken in and hold both places.
  ASSERT_TRUE(wait_for(2));

  sys::PresentEmitter emitter;
  // The refusal may only become known after an emit, so each try emits again until the emitter
  // reports it.
  EXPECT_TRUE(wait_until([&] {
    emitter.emit(guids::kDxgKrnl, 166);
    return emitter.refusal().has_value();
  })) << "the emitter learnt of no refusal";
  ASSERT_TRUE(emitter.refusal());
  // The refusal names the full path of the consumer's socket.
  EXPECT_EQ(emitter.refusal()->consumer, session_folder() + "/" + consumer_socket());
  EXPECT_EQ(emitter.refusal()->reason,
            "it holds as many producers as its descriptors leave room for");
  // The tool says so and ends.
  const ToolRun tool =
      run_present_emitter({"--provider", "dxgkrnl", "--fps", "100", "--seconds", "30"});
  // The tool meets the same refusal, writes one line on stderr and exits with status 1.
  EXPECT_EQ(tool.status, 1);
  EXPECT_EQ(tool.err, "present_emitter: the trace consumer " + session_folder() + "/" +
                          consumer_socket() +
                          " refused it: it holds as many producers as its descriptors leave room "
                          "for\n");
  // The producers in place are still read.
  write_event(*first, event);
  // A third event from the first producer shows that the refusal left the existing places alone.
  ASSERT_TRUE(wait_for(3));
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  EXPECT_EQ(delivered.events.size(), 3u);
}

// An accept as in a process with no descriptor left: the connection stays waiting, and the
// listener readable.
std::atomic<int> g_accepts_without_descriptors{0};
// Counts each call and fails with EMFILE. It is put in with set_consumer_accept in place of the
// consumer's accept.
int accept_without_descriptors(int, sockaddr*, socklen_t*, int) {
  ++g_accepts_without_descriptors;
  errno = EMFILE;
  return -1;
}

// The consumer does not try again each time it finds the listener readable, but at its periodic
// checks (4 a second), and takes the connection in once it can.
TEST_F(TraceSystem, AnAcceptWithNoDescriptorLeftIsTriedAgainAtThePeriodicCheck) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  // Cleared before the hook is put in, so every count comes from this test.
  g_accepts_without_descriptors = 0;
  sys::linux_impl::set_consumer_accept(&accept_without_descriptors);
  process(consumer);
  sys::PresentEmitter emitter;
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  // Waits until the emitter's connection has caused at least one failed accept.
  EXPECT_TRUE(wait_until([] { return g_accepts_without_descriptors > 0; }));
  const auto since = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int tries = g_accepts_without_descriptors;
  // The number of 250 ms checks in the measured time: about 1 s gives 4, so at most 2 + 2 × 4 = 10
  // tries. A consumer that retried on every wake-up of the readable listener would go far past
  // that.
  const auto checks = (std::chrono::steady_clock::now() - since) / std::chrono::milliseconds(250);
  // With the hook removed the real accept runs again, so the waiting connection can now be taken
  // in.
  sys::linux_impl::set_consumer_accept(nullptr);
  EXPECT_LE(tries, 2 + 2 * checks) << "the consumer keeps trying on a listener that stays readable";

  EXPECT_TRUE(wait_for(1)) << "the waiting producer was not taken in afterwards";
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
}

// A producer that looks for consumers while a new consumer's socket is bound but not yet
// listening: what it finds there refuses the connection as a dead consumer's socket would.
std::atomic<size_t> g_reached_before_listening{0};
// Runs as the consumer's listen, so the emit happens after the socket is bound but before it
// listens. A connect to such a socket is refused, and the emit reaches no consumer.
int listen_after_a_producer_looked(int socket, int backlog) {
  sys::PresentEmitter early;
  g_reached_before_listening = early.emit(guids::kDxgKrnl, 166);
  return ::listen(socket, backlog);
}

TEST_F(TraceSystem, AProducerThatLooksBeforeTheConsumerListensLeavesItsSocketInPlace) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  // 99 is only a start value: reading 0 afterwards shows that the hook ran and its emit reached
  // nothing.
  g_reached_before_listening = 99;
  sys::linux_impl::set_consumer_listen(&listen_after_a_producer_looked);
  TraceHandle consumer = open();
  sys::linux_impl::set_consumer_listen(nullptr);
  ASSERT_NE(consumer, sys::kInvalidProcessTraceHandle);
  EXPECT_EQ(g_reached_before_listening.load(), 0u);
  // The early producer must not remove the socket as if it belonged to a dead consumer.
  EXPECT_NE(consumer_socket(), "") << "the consumer's socket was removed before it listened";
  process(consumer);

  sys::PresentEmitter emitter;
  // Each emit is retried until it reaches the consumer, since the emitter may still hold its
  // earlier view of the consumers.
  const bool reached = wait_until([&] { return emitter.emit(guids::kDxgKrnl, 166) == 1; });
  EXPECT_TRUE(reached) << "no producer reaches the consumer";
  EXPECT_TRUE(reached && wait_for(1)) << "the consumer got no event";
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
}

TEST_F(TraceSystem, MalformedProducersAreRefusedAndGarbageInABufferIsDropped) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  process(consumer);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  linux_trace::Fd reader(ends[0]), writer(ends[1]);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  linux_trace::Fd socket_a(pair[0]), socket_b(pair[1]);
  // A well-formed hello. The cases below each break one thing in it or in the descriptors sent
  // with it.
  const linux_trace::Hello hello{linux_trace::kHelloMagic, linux_trace::kWireVersion, {}};
  linux_trace::Hello wrong_magic = hello;
  // One bit flipped is enough to make the magic wrong.
  wrong_magic.magic ^= 1;
  struct Case {
    const char* what;
    const void* data;
    size_t size;
    std::vector<int> fds;
  };
  // No descriptor, a cut-off message, wrong magic, a socket where a pipe should be, the pipe's
  // write end instead of its read end, and two descriptors: each one must be refused.
  const Case hellos[] = {
      {"no descriptor", &hello, sizeof hello, {}},
      {"a short message", &hello, 5, {reader.get()}},
      {"the wrong magic", &wrong_magic, sizeof wrong_magic, {reader.get()}},
      {"a socket for the buffer", &hello, sizeof hello, {socket_a.get()}},
      {"the pipe's write end", &hello, sizeof hello, {writer.get()}},
      {"two descriptors", &hello, sizeof hello, {reader.get(), reader.get()}},
  };
  for (const Case& c : hellos)
    EXPECT_TRUE(hello_is_refused(c.data, c.size, c.fds)) << c.what;

  // Inside a buffer: a torn record, then records that are not events; the next producer's
  // events are untouched.
  auto garbled = raw_producer();
  ASSERT_TRUE(garbled);
  unsigned char garbage[64];
  std::memset(garbage, 0xA5, sizeof garbage);
  // Five bytes first leave every later record out of step with the event size. The event written
  // next cannot be read as an event.
  ASSERT_EQ(::write(garbled->buffer.get(), garbage, 5), 5);
  write_event(*garbled, linux_trace::make_event(guids::kDxgKrnl, 166, 4, 0));  // misaligned now
  ASSERT_EQ(::write(garbled->buffer.get(), garbage, 27), 27);
  // A full 64 bytes of filler after the other 27.
  ASSERT_EQ(::write(garbled->buffer.get(), garbage, sizeof garbage), 64);

  sys::PresentEmitter emitter;
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  ASSERT_TRUE(wait_for(1));
  // Extra time for anything wrongly decoded from the garbled buffer to show up before the count is
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  EXPECT_EQ(delivered.events.size(), 1u);
}

// The process id is the one the kernel recorded when the producer connected, whatever the
// producer claims: here credentials naming another process, which a privileged sender may attach.
TEST_F(TraceSystem, AnEventCarriesTheProcessIdOfItsProducerWhateverItClaims) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  process(consumer);

  linux_trace::Fd connection(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
  sockaddr_un address = consumer_address();
  ASSERT_EQ(::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  linux_trace::Fd reader(ends[0]), writer(ends[1]);
  const linux_trace::Hello hello{linux_trace::kHelloMagic, linux_trace::kWireVersion, {}};
  // pid 1 with uid 0 and gid 0.
  const ucred forged{1, 0, 0};  // the init process
  if (!send_message(connection.get(), &hello, sizeof hello, {reader.get()}, &forged)) {
    // Without privilege the kernel refuses the forged credentials, so the hello is sent again
    // without them.
    ASSERT_EQ(errno, EPERM);  // unprivileged: the kernel refuses the claim itself
    ASSERT_TRUE(send_message(connection.get(), &hello, sizeof hello, {reader.get()}));
  }
  const auto event = linux_trace::make_event(guids::kDxgKrnl, 166, 4, 0);
  ASSERT_EQ(::write(writer.get(), &event, sizeof event), static_cast<ssize_t>(sizeof event));
  ASSERT_TRUE(wait_for(1));

  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  ASSERT_EQ(delivered.events.size(), 1u);
  // The pid the kernel recorded at connect, not the one claimed.
  EXPECT_EQ(delivered.events[0].process_id, static_cast<uint32_t>(::getpid()));
}

TEST_F(TraceSystem, AnEmitterUsedAgainInAForkedChildSendsWithTheChildsProcessId) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  sys::PresentEmitter emitter;
  // The emitter connects in the parent, before the fork.
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);  // connected in the parent
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit, so that the child runs no atexit handlers or test teardown copied from the parent.
  if (child == 0) ::_exit(emitter.emit(guids::kDxgKrnl, 166) == 1 ? 0 : 1);
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);

  // Processing starts only after both events are in the buffers.
  process(consumer);
  ASSERT_TRUE(wait_for(2));
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  std::vector<uint32_t> pids;
  for (const EventRecord& e : delivered.events)
    pids.push_back(e.process_id);
  // Both sides are sorted, since the order between the two producers' events is not fixed.
  std::sort(pids.begin(), pids.end());
  std::vector<uint32_t> expected{static_cast<uint32_t>(::getpid()), static_cast<uint32_t>(child)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pids, expected);
}

// Each producer's buffer holds a burst while nobody reads: four producers of 10,000 events each
// lose none of them.
TEST_F(TraceSystem, BurstsOfTenThousandEventsPerProducerWaitUntilTheConsumerReads) {
  constexpr int kProducers = 4, kBurst = 10'000;
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  // Nothing reads yet, so every event must wait in the producers' buffers.
  TraceHandle consumer = open();  // nobody processes yet
  std::vector<std::thread> producers;
  std::atomic<size_t> reached{0};
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&] {
      sys::PresentEmitter emitter;
      for (int i = 0; i < kBurst; ++i)
        reached += emitter.emit(guids::kDxgKrnl, 166);
    });
  }
  for (auto& t : producers)
    t.join();
  // Every emit reached the consumer, so none of the 40,000 events was dropped while nobody read.
  EXPECT_EQ(reached, size_t{kProducers * kBurst});

  process(consumer);
  EXPECT_TRUE(wait_for(kProducers * kBurst));
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  EXPECT_EQ(delivered.events.size(), size_t{kProducers * kBurst});
}

// A full buffer drops the newest events, counts them and never waits.
TEST_F(TraceSystem, AFullBufferDropsTheNewestEventsAndCountsThem) {
  // 30,000 fits in uint16_t, so each event id below equals its index.
  constexpr int kSent = 30'000;
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();  // nobody processes yet
  sys::PresentEmitter emitter;
  size_t reached = 0;
  for (int i = 0; i < kSent; ++i)
    reached += emitter.emit(guids::kDxgKrnl, static_cast<uint16_t>(i));
  // The buffer holds at least 10,000 events, as in the burst test, but not all 30,000.
  EXPECT_GE(reached, 10'000u);
  EXPECT_LT(reached, size_t{kSent});
  // Every event that did not reach the buffer is counted as dropped.
  EXPECT_EQ(emitter.dropped(), kSent - reached);

  process(consumer);
  EXPECT_TRUE(wait_for(reached));
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  ASSERT_EQ(delivered.events.size(), reached);
  // Ids 0 to reached−1 arrive in order, so the drops all came from the end.
  for (size_t i = 0; i < reached; ++i)
    ASSERT_EQ(delivered.events[i].event_id, i) << "the oldest events are kept, in order";
}

TEST_F(TraceSystem, CloseWithEventsQueuedReportsClosePendingAndDrainsThem) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  // A callback that holds processing up, so that events queue behind it.
  static std::atomic<bool> release{false};
  static std::atomic<int> seen{0};
  release = false;
  seen = 0;
  TraceHandle consumer = open(
      "CurrentSession", +[](EventRecord*) {
        seen++;
        while (!release)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
  process(consumer);

  sys::PresentEmitter emitter;
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  // Waits until the callback holds the first event. The next two events then queue behind it.
  while (seen == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);

  // Two events are still queued, so the close reports close-pending rather than 0.
  EXPECT_EQ(api().close_trace(consumer), status::kCtxClosePending);
  release = true;
  EXPECT_EQ(finish(), 0u);
  // Once released, the queued events are still delivered, making three in all.
  EXPECT_EQ(seen, 3);
}

TEST_F(TraceSystem, ClosingWhileEventsStreamInIsSafe) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    sys::PresentEmitter emitter;
    while (!stop)
      emitter.emit(guids::kDxgKrnl, 166);
  });
  for (size_t round = 0; round < 20; ++round) {
    TraceHandle consumer = open();
    process(consumer);
    // The target is one more than the running total, so each round's new consumer must itself
    // receive an event.
    const bool begun = wait_for(delivered.count() + 1);
    EXPECT_TRUE(begun) << "no event reached the consumer of round " << round;
    uint32_t closed = api().close_trace(consumer);
    // Either result is allowed, depending on whether events were queued at the moment of the
    // close.
    EXPECT_TRUE(closed == 0 || closed == status::kCtxClosePending) << closed;
    EXPECT_EQ(finish(), 0u);
    if (!begun) break;  // the producer is still joined below
  }
  stop = true;
  producer.join();
}

// The switch of the program's provider switch: the old provider off, the new one on.
class ProviderSwitch : public TraceSystem {
 protected:
  void switch_to_dxgi(TraceHandle h) {
    // The old provider is turned off before the new one is turned on.
    ASSERT_EQ(enable(h, guids::kDxgKrnl, kControlCodeDisableProvider, 0), 0u);
    ASSERT_EQ(enable(h, guids::kDxgi), 0u);
  }
  // Presents through the new provider, each event sent once it can reach the consumer.
  void present_dxgi(int count) {
    sys::PresentEmitter emitter;
    for (int i = 0; i < count; ++i) {
      // Each emit is retried until it reaches the consumer, since the emitter learns of the new
      // provider only at its next refresh.
      ASSERT_TRUE(wait_until([&] { return emitter.emit(guids::kDxgi, 42) == 1; })) << i;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  void expect_all_dxgi_delivered(TraceHandle consumer, size_t count) {
    EXPECT_TRUE(wait_until([&] { return delivered.count(guids::kDxgi) >= count; }));
    // The close's status is not checked, because queued events may make it close-pending.
    api().close_trace(consumer);
    EXPECT_EQ(finish(), 0u);
    // Exactly `count`: a lost or doubled event of the new provider shows here.
    EXPECT_EQ(delivered.count(guids::kDxgi), count);
  }
};

class ProviderSwitchBehindABurst : public ProviderSwitch,
                                   public ::testing::WithParamInterface<int> {};

TEST_P(ProviderSwitchBehindABurst, DeliversEveryEventOfTheNewProvider) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  {
    sys::PresentEmitter emitter;  // queued before processing starts
    // The parameter sets how many old-provider events are queued before processing starts.
    for (int i = 0; i < GetParam(); ++i)
      emitter.emit(guids::kDxgKrnl, 166);
  }
  switch_to_dxgi(h);
  process(consumer);
  present_dxgi(60);
  expect_all_dxgi_delivered(consumer, 60);
}

// Names each case by its count, for example "1000_events".
INSTANTIATE_TEST_SUITE_P(Queued, ProviderSwitchBehindABurst, ::testing::Values(0, 10, 30, 1000),
                         [](const auto& info) { return std::to_string(info.param) + "_events"; });

TEST_F(ProviderSwitch, DeliversEveryEventOfTheNewProviderWhileTheOldOneFloods) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  process(consumer);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    sys::PresentEmitter emitter;
    while (!stop)
      emitter.emit(guids::kDxgKrnl, 166);
  });
  // The flood is already being delivered when the switch happens.
  ASSERT_TRUE(wait_for(1));
  switch_to_dxgi(h);
  present_dxgi(60);
  stop = true;
  flood.join();
  expect_all_dxgi_delivered(consumer, 60);
}

// Provider changes are no events: closing right after one finds nothing pending.
TEST_F(TraceSystem, CloseAfterAProviderChangeWithNothingQueuedSucceedsAtOnce) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  for (size_t round = 0; round < 10; ++round) {
    TraceHandle consumer = open();
    process(consumer);
    sys::PresentEmitter emitter;
    ASSERT_TRUE(wait_until([&] { return emitter.emit(guids::kDxgKrnl, 166) == 1; }));
    // The total goes up by one each round, so round + 1 means this round's event was delivered and
    // nothing is left queued.
    ASSERT_TRUE(wait_for(round + 1));  // delivered: nothing is queued any more
    // A disable and an enable in a row must leave nothing pending, so the close right after
    // returns 0.
    ASSERT_EQ(enable(h, guids::kDxgKrnl, kControlCodeDisableProvider, 0), 0u);
    ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
    EXPECT_EQ(api().close_trace(consumer), 0u) << round;
    EXPECT_EQ(finish(), 0u);
  }
}

// A session folder left damaged: start refuses it as existing, a stop by name removes it, and
// the next start succeeds.
TEST_F(TraceSystem, ADamagedSessionIsStoppedByNameSoThatTheNextStartWorks) {
  struct Damage {
    const char* what;
    void (*make)(const std::string& dir);
  };
  const Damage damages[] = {
      {"a regular file in place of the folder",
       [](const std::string& dir) { std::ofstream(dir) << "not a folder"; }},
      {"garbage in the state file",
       [](const std::string& dir) {
         std::filesystem::create_directory(dir);
         // The damaged folder gets mode 0700, so it passes the mode check and the damage lies only
         // in the state file.
         std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
         std::ofstream(dir + "/session") << "\x01garbage";
       }},
  };
  start();
  // The start and stop leave the trace system's folders in place for the damage below.
  ASSERT_EQ(stop_by_name(), 0u);  // the trace system's folders exist now
  const std::string dir = root.trace_root() + "/sessions/CurrentSession";
  for (const Damage& damage : damages) {
    damage.make(dir);
    TraceHandle h = 0;
    TraceProperties p = properties();
    EXPECT_EQ(api().start_trace(&h, "CurrentSession", &p), status::kAlreadyExists) << damage.what;
    EXPECT_EQ(stop_by_name(), 0u) << damage.what;
    // symlink_status, so that a file or link left in the folder's place still counts as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir))) << damage.what;
    // The same block is passed again: the refused start wrote nothing into it.
    EXPECT_EQ(api().start_trace(&h, "CurrentSession", &p), 0u) << damage.what;
    EXPECT_EQ(stop_by_name(), 0u) << damage.what;
  }
}

}  // namespace
}  // namespace etw
