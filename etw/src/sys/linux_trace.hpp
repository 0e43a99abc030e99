#pragma once
// The trace system stand-in's shared pieces: where sessions live, what a session folder holds,
// and the datagrams that travel from producers and controllers to a session's consumers.
//
// <root>/lock                      serialises starting, stopping and provider changes
// <root>/sessions/<name>/session   the session's identity ("id <16 hex digits>")
// <root>/sessions/<name>/providers one line per enabled provider ("<32 hex digits> <level>")
// <root>/sessions/<name>/c-*.sock  one datagram socket per consumer of the session
//
// The root is $XDG_RUNTIME_DIR/velmora-trace, else /tmp/velmora-trace-<uid>; it must be a
// folder of our own with mode 0700. A session outlives the process that started it.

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

// The root folder, created if missing; a Windows status when it is not ours or not private.
Result<std::string, Code> open_root();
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

// 0 when the session folder exists and is ours; 4201 when missing; 5 when someone else's.
Code check_session_dir(const std::string& dir);
std::optional<uint64_t> read_session_id(const std::string& dir);
bool write_session_id(const std::string& dir, uint64_t id);
uint64_t random_u64();

struct EnabledProvider {
  Guid guid;
  uint8_t level;
};
std::vector<EnabledProvider> read_providers(const std::string& dir);
bool write_providers(const std::string& dir, const std::vector<EnabledProvider>& providers);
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

// The address of a socket file; a path too long for an address goes through the open folder
// `dir_fd` as /proc/self/fd/<dir_fd>/<name>.
std::optional<sockaddr_un> socket_address(const std::string& dir, int dir_fd,
                                          const std::string& name);

enum class WireKind : uint8_t { Event = 0, SessionEnded = 1, ProvidersChanged = 2 };

// One datagram. The sender's process id comes from the kernel, never from here.
struct WireMessage {
  uint32_t magic;
  uint8_t version;
  WireKind kind;
  uint8_t level;
  uint8_t reserved0;
  Guid provider;
  uint16_t event_id;
  uint16_t reserved1;
  uint32_t reserved2;
};
static_assert(sizeof(WireMessage) == 32);
inline constexpr uint32_t kWireMagic = 0x31525456;  // "VTR1"
inline constexpr uint8_t kWireVersion = 1;

WireMessage make_message(WireKind kind, const Guid& provider = {}, uint16_t event_id = 0,
                         uint8_t level = 0);
bool is_well_formed(const WireMessage& message);

// Sends a control message to every consumer socket in the folder (dropped where full).
void notify_consumers(const std::string& dir, WireKind kind);

// Removes a folder and the files in it.
void remove_session_files(const std::string& dir);

}  // namespace etw::sys::linux_trace
