#pragma once
// The trace system stand-in's shared pieces: where sessions live, what a session folder holds,
// and how present events travel from producers to a session's consumers.
//
// <root>/lock                      serialises starting, stopping and provider changes
// <root>/sessions/<name>/session   the session's identity ("id <16 hex digits>")
// <root>/sessions/<name>/providers the provider list: "generation <n>", then one line per
//                                  enabled provider ("<32 hex digits> <level>")
// <root>/sessions/<name>/c-*.sock  one listening sequenced-packet socket per consumer
//
// Files are replaced by renaming a complete new file over them, so a consumer that watches the
// folder learns of every change. A session outlives the process that started it.
//
// A producer connects to a consumer's socket and hands it, in its only message, the read end
// of a pipe of its own: the producer's buffer for that consumer. Present events are written
// into the pipe one record at a time; a full pipe drops the newest event. The consumer learns
// the producer's process id from the connection's peer credentials, which the kernel records
// at connect time. A consumer that cannot take a producer in says why in a message of its own
// before it closes the connection.
//
// The root is $XDG_RUNTIME_DIR/velmora-trace, else /tmp/velmora-trace-<uid>; it must be a
// folder of our own with mode 0700.

#include <sys/un.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "etw/guid.hpp"
#include "etw/result.hpp"

namespace etw::sys::linux_trace {

// A file descriptor, closed on destruction.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  int get() const { return fd_; }
  int release();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Windows status codes the stand-in answers with.
using Code = uint32_t;

// Why the root folder cannot be used: the Windows status the calls answer with, and a line that
// names the folder and the reason.
struct RootFailure {
  Code code;
  std::string text;
};

// The root folder, created if missing; a Windows status when it is not ours or not private.
Result<std::string, Code> open_root();
Result<std::string, RootFailure> open_root_explained();
std::string sessions_dir(const std::string& root);
std::string session_dir(const std::string& root, std::string_view name);

// Whether a session name can name a folder: 0, or the status that refuses it.
Code check_session_name(const char* name);

// The whole root locked against other starts, stops and provider changes (flock).
class RootLock {
 public:
  explicit RootLock(const std::string& root);
  ~RootLock();
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;

 private:
  Fd fd_;
};

// What the name of a session folder stands for.
enum class SessionEntry {
  Missing,  // nothing of that name
  Running,  // a folder of ours with a readable identity
  Damaged,  // something else of that name: a file, or a folder without a readable identity
  NotOurs,  // a folder of another user, or one we cannot look at
};
SessionEntry inspect_session(const std::string& dir);
// 0 when the session folder exists and is ours; 4201 when missing; 5 when someone else's.
Code check_session_dir(const std::string& dir);
std::optional<uint64_t> read_session_id(const std::string& dir);
bool write_session_id(const std::string& dir, uint64_t id);
uint64_t random_u64();

struct EnabledProvider {
  Guid guid;
  uint8_t level;
};
// The providers of a session; every change raises the generation.
struct ProviderList {
  uint64_t generation = 0;
  std::vector<EnabledProvider> providers;
};
ProviderList read_providers(const std::string& dir);
bool write_providers(const std::string& dir, const ProviderList& list);
inline constexpr std::string_view kProvidersFile = "providers";
// Whether an event of this provider and level passes the session's providers (level 0
// enables every level).
bool is_enabled(const std::vector<EnabledProvider>& providers, const Guid& provider, uint8_t level);

// Writes a file by renaming a complete temporary file over it.
bool write_file_atomically(const std::string& dir, const std::string& name,
                           const std::string& text);

// The consumer sockets of a session folder (file names).
std::vector<std::string> consumer_sockets(const std::string& dir);
inline constexpr std::string_view kConsumerPrefix = "c-";
inline constexpr std::string_view kConsumerSuffix = ".sock";
// A consumer's socket before it listens.
inline constexpr std::string_view kUnreadySuffix = ".new";

// The address of a socket file; a path too long for an address goes through the open folder
// `dir_fd` as /proc/self/fd/<dir_fd>/<name>.
std::optional<sockaddr_un> socket_address(const std::string& dir, int dir_fd,
                                          const std::string& name);

// One present event as a producer writes it into its buffer.
struct EventWire {
  uint32_t magic;
  uint8_t version;
  uint8_t level;
  uint16_t event_id;
  Guid provider;
  int64_t timestamp;  // the producer's system time, 100-ns units since 1601
};
static_assert(sizeof(EventWire) == 32);
inline constexpr uint32_t kEventMagic = 0x32525456;  // "VTR2"
inline constexpr uint8_t kWireVersion = 2;

EventWire make_event(const Guid& provider, uint16_t event_id, uint8_t level, int64_t timestamp);
bool is_well_formed(const EventWire& event);
// The system time now, 100-ns units since 1601.
int64_t filetime_now();

// The one message of a producer's connection; it carries the buffer's read end (SCM_RIGHTS).
struct Hello {
  uint32_t magic;
  uint8_t version;
  uint8_t reserved[3];
};
static_assert(sizeof(Hello) == 8);
inline constexpr uint32_t kHelloMagic = 0x48525456;  // "VTRH"

// A producer's buffer for one consumer: how many events it holds.
inline constexpr size_t kBufferEvents = 16'384;

// A producer's end of the way to one consumer. The producer keeps a read end of its own pipe
// open too, so that writing never meets a pipe without readers (and its signal) when the
// consumer goes; a consumer that has gone shows as a hang-up on the connection.
struct ProducerChannel {
  Fd connection;
  Fd buffer;  // write end, non-blocking
  Fd keeper;  // read end, never read here
};
// Connects to a consumer's socket without waiting; none when it cannot be reached (a socket
// file nobody is bound to any more is then removed).
std::optional<ProducerChannel> connect_producer(const std::string& dir, int dir_fd,
                                                const std::string& name);
// Whether the consumer at the far end has gone.
bool has_hung_up(const ProducerChannel& channel);

// A consumer's answer to a producer it does not take in, sent just before it closes the
// connection; the producer's buffer is not read.
struct Refusal {
  uint32_t magic;
  uint8_t version;
  uint8_t reason;  // a RefusalReason
  uint8_t reserved[2];
};
static_assert(sizeof(Refusal) == 8);
inline constexpr uint32_t kRefusalMagic = 0x52525456;  // "VTRR"
enum class RefusalReason : uint8_t {
  Full = 1,  // every place the consumer has is held by a producer whose buffer it reads
};
// Tells a producer why it is not taken in; never waits (a producer that has gone misses it).
void send_refusal(int connection, RefusalReason reason);
// The reason a consumer sent on a connection it has closed, when it sent one.
std::optional<uint8_t> receive_refusal(int connection);
// What a refusal's reason means, for a line to the user.
std::string describe_refusal(uint8_t reason);

// The consumer's side of a connection: the producer's hello, once it has come.
struct HelloOutcome {
  enum State { Waiting, Received, Refused } state;
  Fd buffer;  // the producer's buffer, read end, non-blocking; when Received
};
HelloOutcome receive_hello(int connection);
// The process that connected, as the kernel recorded it.
std::optional<uint32_t> peer_pid(int connection);

// Renames a session folder (or whatever has its name) to a hidden name, which frees the name at
// once; the new path, or none when it cannot be moved.
std::optional<std::string> move_session_aside(const std::string& root, const std::string& dir);
// Removes a folder and everything in it, or a file.
void remove_session_files(const std::string& path);

}  // namespace etw::sys::linux_trace
