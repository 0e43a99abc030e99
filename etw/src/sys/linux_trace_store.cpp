// The trace system stand-in's folders and files: the private root, session folders, their
// identity and provider files, and the consumer sockets found in them.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "etw/error.hpp"
#include "linux_trace.hpp"

namespace etw::sys::linux_trace {

// The self-check keeps `x = std::move(x)` from closing the descriptor it would then keep;
// otherwise this closes what it held and takes the other's descriptor, leaving the other at -1 so
// its destructor closes nothing.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// Hands the descriptor to the caller and leaves -1, so neither the destructor nor a later
// assignment closes it; closing it is then the caller's job.
int Fd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifferenceSeconds = 11'644'473'600;

// Turns an errno value into the standard library's text for it; RootFailure messages use it.
std::string error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// A folder that must be ours and closed to everyone else; why not, where it is not.
std::optional<RootFailure> make_private_dir(const std::string& path) {
  // A folder that already exists is not refused here: it falls through to the same checks a new
  // one gets.
  if (::mkdir(path.c_str(), 0700) == 0) {
    ::chmod(path.c_str(), 0700);  // the creation mask may have taken some of the owner's rights
  } else if (errno != EEXIST) {
    // errno is saved first because building the message can change it; EACCES and EPERM become
    // access denied, any other failure an invalid parameter.
    const int error = errno;
    return RootFailure{
        error == EACCES || error == EPERM ? status::kAccessDenied : status::kInvalidParameter,
        "cannot be made: " + error_text(error)};
  }
  struct stat st {};
  // lstat rather than stat, so a symbolic link at the path is seen and refused instead of followed
  // to a folder somewhere else.
  if (::lstat(path.c_str(), &st) != 0) {
    return RootFailure{status::kAccessDenied, "cannot be examined: " + error_text(errno)};
  }
  if (S_ISLNK(st.st_mode)) {
    return RootFailure{status::kAccessDenied, "is a symbolic link, not a folder"};
  }
  if (!S_ISDIR(st.st_mode)) return RootFailure{status::kAccessDenied, "is not a folder"};
  if (st.st_uid != ::geteuid()) {
    return RootFailure{status::kAccessDenied, "belongs to uid " + std::to_string(st.st_uid) +
                                                  ", not to this user (uid " +
                                                  std::to_string(::geteuid()) + ")"};
  }
  // Only the permission bits must be exactly 0700: mode 0750 gives "has mode 0750, not 0700: other
  // users can reach it", while 0500 gets no suffix because none of its 077 bits are set.
  if ((st.st_mode & 0777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return RootFailure{status::kAccessDenied,
                       std::string("has mode ") + mode + ", not 0700" +
                           ((st.st_mode & 077) != 0 ? ": other users can reach it" : "")};
  }
  return std::nullopt;
}

// Two lowercase digits per byte, high half first, in memory order: bytes 0x1f, 0xa0 give "1fa0".
// For the session id this follows the host's byte order, which unhex reverses exactly.
std::string hex(const void* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

// Accepts exactly 2*size lowercase hex digits; any uppercase or other character fails, and the
// bytes before it may already have been written.
bool unhex(std::string_view text, void* data, size_t size) {
  if (text.size() != 2 * size) return false;
  auto* bytes = static_cast<unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    unsigned value = 0;
    for (char c : text.substr(2 * i, 2)) {
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    bytes[i] = static_cast<unsigned char>(value);
  }
  return true;
}

// nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A relative XDG_RUNTIME_DIR is ignored for the per-uid folder under /tmp. The root is checked
// before the sessions folder, so that folder is only ever made inside a root that passed, and the
// failure text names the folder and, where used, the variable.
Result<std::string, RootFailure> open_root_explained() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool under_runtime = runtime != nullptr && runtime[0] == '/';
  std::string root = under_runtime ? std::string(runtime) + "/velmora-trace"
                                   : "/tmp/velmora-trace-" + std::to_string(::geteuid());
  for (const std::string& dir : {root, sessions_dir(root)}) {
    if (auto failure = make_private_dir(dir)) {
      failure->text = "trace-state folder " + dir + " " + failure->text;
      if (under_runtime) failure->text += " (XDG_RUNTIME_DIR=" + std::string(runtime) + ")";
      return err(std::move(*failure));
    }
  }
  return root;
}

Result<std::string, Code> open_root() {
  auto root = open_root_explained();
  if (!root) return err(root.error().code);
  return std::move(root.value());
}

std::string sessions_dir(const std::string& root) {
  return root + "/sessions";
}

std::string session_dir(const std::string& root, std::string_view name) {
  return sessions_dir(root) + "/" + std::string(name);
}

// Null or empty counts as a bad parameter, kept apart from a malformed name.
Code check_session_name(const char* name) {
  if (name == nullptr || name[0] == '\0') return status::kInvalidParameter;
  std::string_view text(name);
  // Names become folder names: no separators, nothing hidden or relative.
  if (text.size() > 255 || text[0] == '.' || text.find('/') != std::string_view::npos) {
    return status::kInvalidName;
  }
  return status::kSuccess;
}

// Holds an exclusive flock on the root's lock file for the object's lifetime, blocking while
// another holder has it and retrying when a signal interrupts the wait.
RootLock::RootLock(const std::string& root)
    : fd_(::open((root + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (fd_) {
    while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

RootLock::~RootLock() {
  if (fd_) ::flock(fd_.get(), LOCK_UN);
}

// A failed lstat means Missing only for ENOENT, otherwise NotOurs; another owner or missing rights
// give NotOurs, and a non-folder or unreadable session file gives Damaged.
SessionEntry inspect_session(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    return errno == ENOENT ? SessionEntry::Missing : SessionEntry::NotOurs;
  }
  if (st.st_uid != ::geteuid()) return SessionEntry::NotOurs;
  if (!S_ISDIR(st.st_mode)) return SessionEntry::Damaged;
  if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) return SessionEntry::NotOurs;
  return read_session_id(dir) ? SessionEntry::Running : SessionEntry::Damaged;
}

// ENOTDIR, a path part that is not a folder, counts as not found, as does an entry that is not a
// folder.
Code check_session_dir(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? status::kWmiInstanceNotFound
                                               : status::kAccessDenied;
  }
  if (!S_ISDIR(st.st_mode)) return status::kWmiInstanceNotFound;
  if (st.st_uid != ::geteuid()) return status::kAccessDenied;
  return status::kSuccess;
}

// The file must be exactly 20 bytes: "id ", 16 hex digits, and one last character that is not
// examined.
std::optional<uint64_t> read_session_id(const std::string& dir) {
  auto text = read_file(dir + "/session");
  if (!text || text->size() != 3 + 16 + 1 || text->compare(0, 3, "id ") != 0) return std::nullopt;
  uint64_t id = 0;
  if (!unhex(std::string_view(*text).substr(3, 16), &id, sizeof id)) return std::nullopt;
  return id;
}

bool write_session_id(const std::string& dir, uint64_t id) {
  return write_file_atomically(dir, "session", "id " + hex(&id, sizeof id) + "\n");
}

// Repeats until getrandom has filled all 8 bytes, which also covers interrupted and short calls.
uint64_t random_u64() {
  uint64_t value = 0;
  while (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
  }
  return value;
}

// Expects "generation N" followed by pairs of a hex guid and a level; a bad header gives an empty
// default list, a pair with a bad guid or a level over 255 is skipped, and reading stops at the
// first pair that cannot be extracted.
ProviderList read_providers(const std::string& dir) {
  ProviderList list;
  auto text = read_file(dir + "/" + std::string(kProvidersFile));
  if (!text) return list;
  std::istringstream lines(*text);
  std::string word;
  if (!(lines >> word) || word != "generation" || !(lines >> list.generation)) return {};
  unsigned level = 0;
  while (lines >> word >> level) {
    EnabledProvider p{};
    if (unhex(word, &p.guid, sizeof p.guid) && level <= 255) {
      p.level = static_cast<uint8_t>(level);
      list.providers.push_back(p);
    }
  }
  return list;
}

bool write_providers(const std::string& dir, const ProviderList& list) {
  std::string text = "generation " + std::to_string(list.generation) + "\n";
  for (const EnabledProvider& p : list.providers) {
    text += hex(&p.guid, sizeof p.guid) + " " + std::to_string(p.level) + "\n";
  }
  return write_file_atomically(dir, std::string(kProvidersFile), text);
}

// The first entry for the provider decides: level 0 passes every event, otherwise an event passes
// up to that level, so with 3 enabled level 2 passes and 5 does not.
bool is_enabled(const std::vector<EnabledProvider>& providers, const Guid& provider,
                uint8_t level) {
  for (const EnabledProvider& p : providers) {
    if (p.guid == provider) return p.level == 0 || level <= p.level;
  }
  return false;
}

// The random temporary name and O_EXCL keep writers apart, and the rename swaps the whole file in
// at once, so a reader sees the old text or the new, never a part; the rename is also what a
// consumer's watch reports.
bool write_file_atomically(const std::string& dir, const std::string& name,
                           const std::string& text) {
  std::string temp = dir + "/.tmp-" + std::to_string(random_u64());
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return false;
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::unlink(temp.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
  }
  // Closes the temporary file before it is renamed into place.
  fd = Fd();
  if (::rename(temp.c_str(), (dir + "/" + name).c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::vector<std::string> consumer_sockets(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* entry = ::readdir(d)) {
    std::string_view name(entry->d_name);
    if (name.starts_with(kConsumerPrefix) && name.ends_with(kConsumerSuffix)) {
      names.emplace_back(name);
    }
  }
  ::closedir(d);
  return names;
}

// A path too long for sun_path, terminating zero included, is reached through
// /proc/self/fd/<dir_fd>/name, the same folder via the open descriptor; nullopt when there is no
// descriptor or that is still too long.
std::optional<sockaddr_un> socket_address(const std::string& dir, int dir_fd,
                                          const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = dir + "/" + name;
  if (path.size() >= sizeof address.sun_path) {
    if (dir_fd < 0) return std::nullopt;
    path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Zero-initialised first, so fields not set here and any padding go out as zeros; the magic and
// version are what is_well_formed checks.
EventWire make_event(const Guid& provider, uint16_t event_id, uint8_t level, int64_t timestamp) {
  EventWire e{};
  e.magic = kEventMagic;
  e.version = kWireVersion;
  e.level = level;
  e.event_id = event_id;
  e.provider = provider;
  e.timestamp = timestamp;
  return e;
}

bool is_well_formed(const EventWire& e) {
  return e.magic == kEventMagic && e.version == kWireVersion;
}

// 100-nanosecond units since 1601: Unix time 0 gives 11,644,473,600 × 10,000,000 =
// 116,444,736,000,000,000.
int64_t filetime_now() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return (static_cast<int64_t>(t.tv_sec) + kEpochDifferenceSeconds) * 10'000'000 + t.tv_nsec / 100;
}

// The dot-prefixed name keeps the folder out of session_names, and a consumer watching it sees the
// move of the folder itself.
std::optional<std::string> move_session_aside(const std::string& root, const std::string& dir) {
  std::string aside = sessions_dir(root) + "/.ended-" + std::to_string(random_u64());
  if (::rename(dir.c_str(), aside.c_str()) != 0) return std::nullopt;
  return aside;
}

// Errors are dropped: whatever cannot be removed is left in place.
void remove_session_files(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace etw::sys::linux_trace
