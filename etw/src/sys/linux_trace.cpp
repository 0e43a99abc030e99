// The trace system stand-in, controller side: sessions are folders under the private root,
// named system-wide for the user, so they outlive the process that started them and can be
// stopped by name from any other process. Handles are this process's own. Consumers watch their
// session's folder, so a provider change or the session's end needs no message to them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "etw/error.hpp"
#include "etw/trace_layout.hpp"
#include "linux.hpp"
#include "linux_trace.hpp"

namespace etw::sys::linux_impl {

using namespace linux_trace;

namespace {

struct SessionRef {
  std::string root;
  std::string name;
  uint64_t id;
};

struct SessionTable {
  std::mutex mutex;
  std::unordered_map<TraceHandle, SessionRef> sessions;
  TraceHandle next = 1;
};

SessionTable& table() {
  static SessionTable t;
  return t;
}

std::optional<SessionRef> find_session(TraceHandle handle) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto found = t.sessions.find(handle);
  if (found == t.sessions.end()) return std::nullopt;
  return found->second;
}

bool name_fits(const TraceProperties& p, size_t name_length) {
  return p.logger_name_offset >= kPropertiesSize &&
         static_cast<size_t>(p.logger_name_offset) + name_length + 1 <= p.buffer_size;
}

// The system writes the session name into the caller's name area.
void write_name(TraceProperties& p, const std::string& name) {
  if (!name_fits(p, name.size())) return;
  std::memcpy(reinterpret_cast<char*>(&p) + p.logger_name_offset, name.c_str(), name.size() + 1);
}

Code create_session(const std::string& root, const std::string& name, uint64_t id) {
  RootLock lock(root);
  const std::string dir = session_dir(root, name);
  // A damaged session still holds its name: a stop by name clears it.
  if (inspect_session(dir) != SessionEntry::Missing) return status::kAlreadyExists;

  std::string temp = sessions_dir(root) + "/.new-XXXXXX";
  if (::mkdtemp(temp.data()) == nullptr) return status::kAccessDenied;
  if (!write_session_id(temp, id) || !write_providers(temp, {})) {
    remove_session_files(temp);
    return status::kAccessDenied;
  }
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dir.c_str(), RENAME_NOREPLACE) != 0) {
    remove_session_files(temp);
    return errno == EEXIST || errno == ENOTEMPTY ? status::kAlreadyExists : status::kAccessDenied;
  }
  return status::kSuccess;
}

// Whether a stop may end what the session's name stands for: a stop by name ends a running
// session and clears a damaged one; a stop by handle ends only the session it started.
Code may_stop(const std::string& dir, std::optional<uint64_t> expected_id) {
  switch (inspect_session(dir)) {
    case SessionEntry::Missing:
      return status::kWmiInstanceNotFound;
    case SessionEntry::NotOurs:
      return status::kAccessDenied;
    case SessionEntry::Damaged:
      return expected_id ? status::kWmiInstanceNotFound : status::kSuccess;
    case SessionEntry::Running:
      break;
  }
  if (expected_id && read_session_id(dir) != expected_id) return status::kWmiInstanceNotFound;
  return status::kSuccess;
}

// Ends a session: its folder moves out of the way at once, which its consumers see.
Code stop_session(const std::string& root, const std::string& name,
                  std::optional<uint64_t> expected_id) {
  const std::string dir = session_dir(root, name);
  std::optional<std::string> ended;
  {
    RootLock lock(root);
    if (Code code = may_stop(dir, expected_id)) return code;
    ended = move_session_aside(root, dir);
    if (!ended) return status::kAccessDenied;
  }
  remove_session_files(*ended);
  return status::kSuccess;
}

Code query_session(const std::string& root, const std::string& name,
                   std::optional<uint64_t> expected_id) {
  const std::string dir = session_dir(root, name);
  if (Code code = check_session_dir(dir)) return code;
  auto id = read_session_id(dir);
  if (!id || (expected_id && *id != *expected_id)) return status::kWmiInstanceNotFound;
  return status::kSuccess;
}

}  // namespace

uint32_t start_trace(TraceHandle* handle, const char* name, void* properties) {
  if (handle == nullptr || properties == nullptr) return status::kInvalidParameter;
  if (Code code = check_session_name(name)) return code;
  auto& p = *static_cast<TraceProperties*>(properties);
  if (p.buffer_size < kPropertiesSize) return status::kBadLength;
  // Only real-time sessions of traced GUIDs exist here.
  if ((p.flags & kWnodeFlagTracedGuid) == 0 || (p.log_file_mode & kRealTimeMode) == 0) {
    return status::kInvalidParameter;
  }
  const std::string session_name(name);
  if (!name_fits(p, session_name.size())) return status::kBadLength;

  auto root = open_root();
  if (!root) return root.error();
  const uint64_t id = random_u64();
  if (Code code = create_session(root.value(), session_name, id)) return code;
  write_name(p, session_name);

  auto& t = table();
  std::lock_guard lock(t.mutex);
  *handle = t.next++;
  t.sessions.emplace(*handle, SessionRef{root.value(), session_name, id});
  return status::kSuccess;
}

uint32_t control_trace(TraceHandle handle, const char* name, void* properties,
                       uint32_t control_code) {
  if (properties == nullptr) return status::kInvalidParameter;
  auto& p = *static_cast<TraceProperties*>(properties);
  if (p.buffer_size < kPropertiesSize) return status::kBadLength;
  if (control_code != kTraceControlStop && control_code != kTraceControlQuery) {
    return status::kInvalidParameter;
  }

  SessionRef target;
  std::optional<uint64_t> expected_id;
  if (handle != 0) {
    auto found = find_session(handle);
    if (!found) return status::kInvalidHandle;
    target = *found;
    expected_id = found->id;
  } else {
    if (Code code = check_session_name(name)) return code;
    auto root = open_root();
    if (!root) return root.error();
    target = SessionRef{root.value(), name, 0};
  }

  Code code = control_code == kTraceControlStop
                  ? stop_session(target.root, target.name, expected_id)
                  : query_session(target.root, target.name, expected_id);
  if (code == status::kSuccess) write_name(p, target.name);
  return code;
}

uint32_t enable_trace_ex2(TraceHandle handle, const Guid* provider, uint32_t control_code,
                          uint8_t level, uint64_t, uint64_t, uint32_t, void*) {
  if (provider == nullptr) return status::kInvalidParameter;
  if (control_code != kControlCodeEnableProvider && control_code != kControlCodeDisableProvider) {
    return status::kInvalidParameter;
  }
  auto session = find_session(handle);
  if (!session) return status::kInvalidHandle;

  const std::string dir = session_dir(session->root, session->name);
  {
    RootLock lock(session->root);
    if (Code code = check_session_dir(dir)) return code;
    if (read_session_id(dir) != session->id) return status::kWmiInstanceNotFound;
    ProviderList list = read_providers(dir);
    std::erase_if(list.providers, [&](const EnabledProvider& p) { return p.guid == *provider; });
    if (control_code == kControlCodeEnableProvider) list.providers.push_back({*provider, level});
    ++list.generation;
    if (!write_providers(dir, list)) return status::kAccessDenied;
  }
  return status::kSuccess;
}

}  // namespace etw::sys::linux_impl
