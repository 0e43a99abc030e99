// The trace system stand-in through the platform table: status codes, provider filtering,
// delivery with the kernel's credentials and timestamps, malformed and excess datagrams.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "etw/error.hpp"
#include "etw/provider.hpp"
#include "etw/state.hpp"
#include "etw/sys.hpp"
#include "etw/trace_emit.hpp"
#include "etw/trace_layout.hpp"
#include "trace_test_support.hpp"

namespace etw {
namespace {

using sys::TraceHandle;
using testing::IsolatedTraceRoot;

const sys::TraceApi& api() {
  return sys::platform_trace_api();
}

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

  static void ETW_CALLBACK on_event(EventRecord* e) {
    auto* self = static_cast<Delivered*>(e->user_context);
    std::lock_guard lock(self->mutex);
    self->events.push_back(*e);
  }
  static unsigned long ETW_CALLBACK on_buffer(TraceLogfile* lf) {
    auto* self = static_cast<Delivered*>(lf->Context);
    std::lock_guard lock(self->mutex);
    ++self->buffers;
    return 1;
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
};

class TraceSystem : public ::testing::Test {
 protected:
  TraceHandle start(const char* name = "CurrentSession") {
    TraceHandle h = 0;
    TraceProperties p = properties();
    EXPECT_EQ(api().start_trace(&h, name, &p), 0u);
    return h;
  }
  uint32_t enable(TraceHandle h, const Guid& g, uint32_t code = 1, uint8_t level = 4) {
    return api().enable_trace_ex2(h, &g, code, level, 0, 0, 0, nullptr);
  }
  uint32_t stop_by_name(const char* name = "CurrentSession") {
    TraceProperties p = properties();
    return api().control_trace(0, name, &p, kTraceControlStop);
  }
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
  bool wait_for(size_t n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (delivered.count() < n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return delivered.count() >= n;
  }
  std::string consumer_socket() {
    for (auto& entry :
         std::filesystem::directory_iterator(root.trace_root() + "/sessions/CurrentSession")) {
      if (entry.path().extension() == ".sock") return entry.path();
    }
    return {};
  }

  IsolatedTraceRoot root;
  TraceLogfile logfile{};
  Delivered delivered;
  std::thread processing;
  std::atomic<uint32_t> process_status{~0u};
};

TEST_F(TraceSystem, StatusCodesAsWindowsGivesThem) {
  TraceHandle h = start();
  TraceProperties p = properties();
  TraceHandle again = 0;
  EXPECT_EQ(api().start_trace(&again, "CurrentSession", &p), status::kAlreadyExists);
  EXPECT_STREQ(p.name_area, "");  // nothing written for a refused start

  struct Case {
    const char* what;
    uint32_t got;
    uint32_t expected;
  };
  TraceProperties small = properties();
  small.buffer_size = 100;
  TraceProperties no_room = properties();
  no_room.buffer_size = 130;  // 15 bytes of name do not fit
  TraceProperties file_mode = properties();
  file_mode.log_file_mode = 0;
  TraceHandle unused = 0;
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
         TraceHandle x = 12345;
         return api().process_trace(&x, 1, nullptr, nullptr);
       }(),
       6},
      {"close an unknown trace", api().close_trace(12345), 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what;

  EXPECT_EQ(open("Missing"), sys::kInvalidProcessTraceHandle);
  EXPECT_EQ(api().get_last_error(), 4201u);
  TraceHandle consumer = open();
  EXPECT_EQ(api().get_last_error(), 0u);
  EXPECT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(api().close_trace(consumer), 6u);

  EXPECT_EQ(stop_by_name(), 0u);
  EXPECT_EQ(api().control_trace(h, nullptr, &p, 1), 4201u);  // stopped by name before
  EXPECT_EQ(enable(h, guids::kDxgKrnl), 4201u);
}

TEST_F(TraceSystem, StopWritesTheSessionNameIntoTheNameArea) {
  start();
  TraceProperties p = properties();
  ASSERT_EQ(api().control_trace(0, "CurrentSession", &p, kTraceControlStop), 0u);
  EXPECT_STREQ(p.name_area, "CurrentSession");
}

TEST_F(TraceSystem, AFolderOpenToOthersIsRefused) {
  ASSERT_EQ(::mkdir(root.trace_root().c_str(), 0755), 0);
  TraceHandle h = 0;
  TraceProperties p = properties();
  EXPECT_EQ(api().start_trace(&h, "CurrentSession", &p), status::kAccessDenied);
  EXPECT_EQ(stop_by_name(), status::kAccessDenied);
}

TEST_F(TraceSystem, DeliversOnlyEnabledProvidersWithTheSendersPidAndTheSendTime) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  ASSERT_NE(consumer, sys::kInvalidProcessTraceHandle);
  process(consumer);

  sys::PresentEmitter emitter;
  auto now_ticks = [] {
    auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(since_1970).count() * 10 +
           kEpochDifferenceUs * 10;
  };
  const int64_t before = now_ticks();
  EXPECT_EQ(emitter.emit(guids::kDxgi, 42), 0u);  // not enabled: not even sent
  EXPECT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  EXPECT_EQ(emitter.emit(guids::kDxgKrnl, 5, 5), 0u);  // verbose: above the enabled level
  ASSERT_TRUE(wait_for(1));
  const int64_t after = now_ticks();

  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  ASSERT_EQ(delivered.events.size(), 1u);
  const EventRecord& e = delivered.events[0];
  EXPECT_EQ(e.process_id, static_cast<uint32_t>(::getpid()));
  EXPECT_EQ(e.provider_id, guids::kDxgKrnl);
  EXPECT_EQ(e.event_id, 166);
  EXPECT_EQ(e.user_context, &delivered);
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
  std::this_thread::sleep_for(sys::PresentEmitter::kRefreshInterval * 2);
  EXPECT_EQ(emitter.emit(guids::kD3D9, 1), 0u);
  // A sender that has not looked again yet is filtered by the consumer itself.
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = consumer_socket();
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  struct {
    uint32_t magic = 0x31525456;
    uint8_t version = 1, kind = 0, level = 4, reserved = 0;
    Guid provider = guids::kD3D9;
    uint16_t id = 1, r1 = 0;
    uint32_t r2 = 0;
  } stale;
  ASSERT_EQ(
      ::sendto(fd, &stale, sizeof stale, 0, reinterpret_cast<sockaddr*>(&address), sizeof address),
      static_cast<ssize_t>(sizeof stale));
  ::close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  EXPECT_EQ(delivered.events.size(), 1u);
}

TEST_F(TraceSystem, MalformedDatagramsAreDropped) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();
  process(consumer);

  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = consumer_socket();
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  auto send = [&](const void* data, size_t size) {
    ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  };
  unsigned char garbage[64];
  std::memset(garbage, 0xA5, sizeof garbage);
  send(garbage, 0);
  send(garbage, 5);
  send(garbage, 32);  // right size, wrong magic
  send(garbage, sizeof garbage);
  ::close(fd);

  sys::PresentEmitter emitter;
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  ASSERT_TRUE(wait_for(1));
  ASSERT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  EXPECT_EQ(delivered.events.size(), 1u);
}

TEST_F(TraceSystem, AFloodIsDroppedOnceTheConsumersQueueIsFull) {
  TraceHandle h = start();
  ASSERT_EQ(enable(h, guids::kDxgKrnl), 0u);
  TraceHandle consumer = open();  // nobody processes yet
  sys::PresentEmitter emitter;
  size_t reached = 0;
  for (int i = 0; i < 10'000; ++i)
    reached += emitter.emit(guids::kDxgKrnl, 166);
  EXPECT_GT(reached, 0u);
  EXPECT_LT(reached, 1'000u);  // the queue is bounded: the rest was dropped without blocking

  // Closing with events still queued: processing delivers them and then returns.
  process(consumer);
  ASSERT_TRUE(wait_for(1));
  EXPECT_EQ(api().close_trace(consumer), 0u);
  EXPECT_EQ(finish(), 0u);
  EXPECT_LE(delivered.events.size(), reached);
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
  while (seen == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);
  ASSERT_EQ(emitter.emit(guids::kDxgKrnl, 166), 1u);

  EXPECT_EQ(api().close_trace(consumer), status::kCtxClosePending);
  release = true;
  EXPECT_EQ(finish(), 0u);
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
    ASSERT_TRUE(wait_for(delivered.count() + 1));  // processing has begun
    uint32_t closed = api().close_trace(consumer);
    EXPECT_TRUE(closed == 0 || closed == status::kCtxClosePending) << closed;
    EXPECT_EQ(finish(), 0u);
  }
  stop = true;
  producer.join();
}

}  // namespace
}  // namespace etw
