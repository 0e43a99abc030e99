// The trace system's state folder: what the start-up is told when it cannot be used, with the
// folder named, and that the trace calls answer as before.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "etw/error.hpp"
#include "etw/sys.hpp"
#include "etw/trace_layout.hpp"
#include "etw/trace_state.hpp"
#include "trace_test_support.hpp"

namespace etw {
namespace {

using testing::IsolatedTraceRoot;

// Starts a real-time session named "CurrentSession" through the platform table and returns only
// its status; the handle is dropped. The block is the smallest one a start takes: its size is the
// whole struct, and the name goes right after the fixed part, at kPropertiesSize.
uint32_t start_session() {
  TraceProperties p{};
  p.buffer_size = sizeof p;
  p.flags = kWnodeFlagTracedGuid;
  p.log_file_mode = kRealTimeMode;
  p.logger_name_offset = kPropertiesSize;
  sys::TraceHandle handle = 0;
  return sys::platform_trace_api().start_trace(&handle, "CurrentSession", &p);
}

TEST(TraceState, AFolderThatIsOursAndPrivateIsMadeAndUsed) {
  IsolatedTraceRoot root;
  // With this mask a plain mkdir with 0700 would give 0500 (0700 & ~0277). The checks below still
  // expect 0700, so the folders must get their mode set whatever the umask is.
  const mode_t mask = ::umask(0277);  // a mask that takes the owner's write right too
  EXPECT_EQ(sys::trace_state_problem(), std::nullopt);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(root.trace_root().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The sessions folder below the root is checked too, since each of the two folders is made and
  // checked on its own.
  ASSERT_EQ(::stat((root.trace_root() + "/sessions").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TraceState, AFolderThatCannotBeUsedIsNamedWithTheReason) {
  // Each case damages a fresh root through `make`. It then gives the folder named in the problem,
  // relative to the runtime folder, the reason text, and the status that a session start must
  // return.
  struct Case {
    const char* what;
    std::function<void(const IsolatedTraceRoot&)> make;
    std::string folder;  // below the runtime folder
    std::string reason;
    uint32_t start_status;
  };
  // Only root can hand a folder to another uid with chown, so the other-user case runs only then.
  const bool root_user = ::geteuid() == 0;
  const std::string uid = std::to_string(::geteuid());
  const Case cases[] = {
      {"a runtime folder that does not exist",
       [](const IsolatedTraceRoot& r) { ::rmdir(r.runtime_dir().c_str()); }, "/velmora-trace",
       "cannot be made: No such file or directory", status::kInvalidParameter},
      {"a file in its place",
       [](const IsolatedTraceRoot& r) { ::close(::creat(r.trace_root().c_str(), 0600)); },
       "/velmora-trace", "is not a folder", status::kAccessDenied},
      {"a link in its place",
       [](const IsolatedTraceRoot& r) {
         ::mkdir((r.runtime_dir() + "/elsewhere").c_str(), 0700);
         (void)::symlink("elsewhere", r.trace_root().c_str());
       },
       "/velmora-trace", "is a symbolic link, not a folder", status::kAccessDenied},
      {"a folder open to others",
       [](const IsolatedTraceRoot& r) {
         ::mkdir(r.trace_root().c_str(), 0700);
         ::chmod(r.trace_root().c_str(), 0755);
       },
       "/velmora-trace", "has mode 0755, not 0700: other users can reach it",
       status::kAccessDenied},
      {"a folder without its owner's write right",
       [](const IsolatedTraceRoot& r) {
         ::mkdir(r.trace_root().c_str(), 0700);
         ::chmod(r.trace_root().c_str(), 0500);
       },
       "/velmora-trace", "has mode 0500, not 0700", status::kAccessDenied},
      {"a sessions folder open to the group",
       [](const IsolatedTraceRoot& r) {
         ::mkdir(r.trace_root().c_str(), 0700);
         ::mkdir((r.trace_root() + "/sessions").c_str(), 0700);
         ::chmod((r.trace_root() + "/sessions").c_str(), 0770);
       },
       "/velmora-trace/sessions", "has mode 0770, not 0700: other users can reach it",
       status::kAccessDenied},
      {"another user's folder",
       [](const IsolatedTraceRoot& r) {
         ::mkdir(r.trace_root().c_str(), 0700);
         // A failed chown is reported but does not end the case, so the other cases still run.
         if (::chown(r.trace_root().c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
       },
       "/velmora-trace", "belongs to uid 65534, not to this user (uid " + uid + ")",
       status::kAccessDenied},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's folder" && !root_user) continue;  // needs chown
    // A new isolated root for each case, so that no damage carries over into the next one.
    IsolatedTraceRoot root;
    c.make(root);
    // For a file in the folder's place the text reads "trace-state folder <runtime>/velmora-trace
    // is not a folder (XDG_RUNTIME_DIR=<runtime>)", where <runtime> is this case's runtime folder.
    EXPECT_EQ(sys::trace_state_problem(), "trace-state folder " + root.runtime_dir() + c.folder +
                                              " " + c.reason +
                                              " (XDG_RUNTIME_DIR=" + root.runtime_dir() + ")")
        << c.what;
    // The same problem must also reach a caller of the trace API as a status. A missing runtime
    // folder gives kInvalidParameter; every other case gives kAccessDenied.
    EXPECT_EQ(start_session(), c.start_status) << c.what;
    ::chmod(root.trace_root().c_str(), 0700);  // so that the folder can be removed
  }
}

}  // namespace
}  // namespace etw
