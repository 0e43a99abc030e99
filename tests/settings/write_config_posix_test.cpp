// Writing "config.toml" on a POSIX file system: modes, read-only files and folders, links, and
// failures that must leave the old file whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../support/flush_witness.hpp"
#include "../support/non_regular_files.hpp"
#include "../support/os_error_text.hpp"
#include "fixture.hpp"
#include "settings/config_file_os.hpp"
#include "settings/io_toml.hpp"

namespace velmora {
namespace {

using WriteConfigTest = testing::WorkDirTest;

TEST_F(WriteConfigTest, NewFileFollowsTheUmaskAndAnOldFileKeepsItsMode) {
  mode_t old_mask = ::umask(022);
  ASSERT_TRUE(write_config(Settings{}).ok());
  ::umask(old_mask);
  EXPECT_EQ(std::filesystem::status("config.toml").permissions(), std::filesystem::perms(0644));

  ASSERT_EQ(::chmod("config.toml", 0600), 0);
  ASSERT_TRUE(write_config({.msaa = 2}).ok());
  EXPECT_EQ(std::filesystem::status("config.toml").permissions(), std::filesystem::perms(0600));
}

// Root may write any file whatever its mode, so this checks the writer's own refusal when run
// as root, and the system's as well otherwise.
TEST_F(WriteConfigTest, ReadOnlyFileFailsAndStaysAsItWas) {
  const std::string old_text = "provider = \"dxgi\"\n# keep me\n";
  write_file(old_text);
  ASSERT_EQ(::chmod("config.toml", 0444), 0);

  auto result = write_config(Settings{});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(display(result.error()), "Permission denied");
  EXPECT_EQ(read_file(), old_text);
  EXPECT_EQ(std::filesystem::status("config.toml").permissions(), std::filesystem::perms(0444));
  EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"});
}

// A write that fails part-way (here: the file-size limit) must not cut the saved file.
TEST_F(WriteConfigTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old_text = config_text({.upper = 60.0, .chart = Chart::CpuMesh});
  write_file(old_text);

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = write_config(Settings{});
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(display(result.error()), "File too large");
  EXPECT_EQ(read_file(), old_text);
  EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"});
}

// A write that takes no byte sets no error number: the failure has a reason of its own, not the
// text of whatever errno held ("Success").
TEST_F(WriteConfigTest, AWriteThatTakesNoByteFailsWithItsOwnReason) {
  const std::string old_text = config_text({.upper = 60.0, .chart = Chart::CpuMesh});
  write_file(old_text);
  os::ConfigFileCalls calls = os::system_config_file_calls();
  calls.write_some = [](int fd, std::string_view bytes) -> long {
    if (bytes.size() > 10)
      return os::system_config_file_calls().write_some(fd, bytes.substr(0, 10));
    errno = 0;
    return 0;
  };
  auto result = os::replace_config_file(config_text(Settings{}), calls);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(display(result.error()), "write accepted no byte");
  EXPECT_EQ(read_file(), old_text);
  EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"});
}

// After a crash the name must hold the old file or the whole new one: the new text reaches the
// disk on the temporary file before that file takes the name.
TEST_F(WriteConfigTest, TheNewTextIsFlushedBeforeItTakesTheName) {
  const std::string old_text = config_text({.upper = 60.0});
  const std::string new_text = config_text({.msaa = 8});
  write_file(old_text);
  auto& witness = testing_support::flush_witness;
  witness = {.target = "config.toml"};
  os::ConfigFileCalls calls = os::system_config_file_calls();
  calls.flush = testing_support::witnessed_flush;
  ASSERT_TRUE(os::replace_config_file(new_text, calls).ok());

  ASSERT_EQ(witness.seen.size(), 1u) << "flushes";
  EXPECT_TRUE(witness.seen[0].file.starts_with(".config.toml.")) << witness.seen[0].file;
  EXPECT_EQ(witness.seen[0].file_text, new_text);
  EXPECT_EQ(witness.seen[0].target_text, old_text) << "the name was taken before the flush";
  EXPECT_EQ(read_file(), new_text);
}

// ---- where the save goes -------------------------------------------------------------------

namespace fs = std::filesystem;

// Names in `dir`, hidden temporary files included.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WriteConfigTest, ALinkStaysALinkAndItsTargetTakesTheText) {
  const struct {
    const char* label;
    std::vector<std::pair<const char*, const char*>> links;  // link -> target, made in order
    const char* target;
  } cases[] = {
      {"a relative link into a folder", {{"config.toml", "conf/real.toml"}}, "conf/real.toml"},
      {"a link whose target is relative to its own folder",
       {{"conf/inner.toml", "real.toml"}, {"config.toml", "conf/inner.toml"}},
       "conf/real.toml"},
  };
  for (const auto& c : cases) {
    fs::create_directory("conf");
    write_file("# old\n", "conf/real.toml");
    for (const auto& [link, target] : c.links)
      fs::create_symlink(target, link);

    ASSERT_TRUE(write_config({.upper = 60.0}).ok()) << c.label;
    EXPECT_TRUE(fs::is_symlink("config.toml")) << c.label;
    EXPECT_EQ(read_file(c.target), config_text({.upper = 60.0})) << c.label;
    std::vector<std::string> expected = {"real.toml"};
    if (c.links.size() == 2) expected.insert(expected.begin(), "inner.toml");
    EXPECT_EQ(names_in("conf"), expected) << c.label << ": no temporary file is left";

    fs::remove_all("conf");
    fs::remove("config.toml");
  }
}

TEST_F(WriteConfigTest, ALinkWithoutTargetGetsItsTargetMade) {
  fs::create_directory("conf");
  fs::create_symlink("conf/real.toml", "config.toml");
  ASSERT_TRUE(write_config(Settings{}).ok());
  EXPECT_TRUE(fs::is_symlink("config.toml"));
  EXPECT_EQ(read_file("conf/real.toml"), config_text(Settings{}));
}

// Something other than a regular file in the file's place, or where its link leads, is not
// replaced: the save fails with the reason and the thing stays what it was.
TEST_F(WriteConfigTest, ANonRegularFileIsNotReplaced) {
  for (const auto& c : testing_support::non_regular_files("config.toml")) {
    ASSERT_TRUE(c.make()) << c.label;
    const std::vector<std::string> before = names_in(".");
    auto result = write_config({.msaa = 8});
    ASSERT_FALSE(result.ok()) << c.label;
    EXPECT_EQ(display(result.error()), c.reason) << c.label;
    EXPECT_EQ(fs::symlink_status(c.kept).type(), c.kind) << c.label;
    EXPECT_EQ(names_in("."), before) << c.label << ": no temporary file is left";
    for (const auto& name : before)
      fs::remove_all(name);
  }
}

// Runs `body` in a child process as an unprivileged user where this test runs as root, so
// that a folder's missing write bit is enforced; returns the child's exit status.
int as_unprivileged_user(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The folder takes no new file: a writable "config.toml" is written in place, a read-only
// one still fails and stays as it was.
TEST_F(WriteConfigTest, AFolderThatRefusesNewFiles) {
  const std::string short_text = "provider = \"dxgi\"\n# keep me\n";
  const std::string long_text = config_text({.upper = 60.0}) + "# " + std::string(500, '-') + "\n";
  const struct {
    const char* label;
    std::string old_text;
    fs::perms mode;
    bool saves;
  } cases[] = {
      {"a writable file is written in place", short_text, fs::perms(0666), true},
      {"a longer file is cut to the new text", long_text, fs::perms(0666), true},
      {"a read-only file fails", short_text, fs::perms(0444), false},
  };
  for (const auto& c : cases) {
    const std::string& old_text = c.old_text;
    write_file(old_text);
    fs::permissions("config.toml", c.mode);
    fs::permissions(".", fs::perms(0555));
    int status = as_unprivileged_user([] {
      auto result = write_config({.msaa = 8});
      if (result.ok()) return 0;
      return display(result.error()) == "Permission denied" ? 1 : 2;
    });
    fs::permissions(".", fs::perms(0700));

    EXPECT_EQ(status, c.saves ? 0 : 1) << c.label;
    EXPECT_EQ(read_file(), c.saves ? config_text({.msaa = 8}) : old_text) << c.label;
    EXPECT_EQ(fs::status("config.toml").permissions(), c.mode) << c.label;
    EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"}) << c.label;
    fs::remove("config.toml");
  }
}

}  // namespace
}  // namespace velmora
