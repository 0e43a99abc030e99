// Writing "config.toml": the text in its fixed order, round trips through the reader, and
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
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fixture.hpp"
#include "io_toml.hpp"

namespace velmora {
namespace {

using etw::Provider;

TEST(ConfigTextTest, DefaultSettings) {
  EXPECT_EQ(config_text(Settings{}),
            "api = \"default\"\n"
            "provider = \"default\"\n"
            "encode = \"UTF-8\"\n"
            "\n"
            "[fps_threshold]\n"
            "\n"
            "[graphics]\n"
            "api = \"default\"\n"
            "chart = \"default\"\n"
            "msaa = 4\n");
}

TEST(ConfigTextTest, UpperOnlyAndUnsavedFields) {
  Settings s{
      .target_program = {4242, "game.exe"}, .upper = 60.0, .previous_provider = Provider::DXGI};
  EXPECT_EQ(config_text(s),
            "api = \"default\"\n"
            "provider = \"default\"\n"
            "encode = \"UTF-8\"\n"
            "\n"
            "[fps_threshold]\n"
            "upper = 60.0\n"
            "\n"
            "[graphics]\n"
            "api = \"default\"\n"
            "chart = \"default\"\n"
            "msaa = 4\n");
}

TEST(ConfigTextTest, EveryKeySet) {
  Settings s{.upper = 144.5,
             .lower = 1e20,
             .msaa = 8,
             .provider = Provider::D3D9,
             .api = Backend::Dx11,
             .encode = Encode::Utf8N,
             .chart = Chart::GpuSplineWithCpuBarPoly};
  EXPECT_EQ(config_text(s),
            "api = \"dx11\"\n"
            "provider = \"d3d9\"\n"
            "encode = \"UTF-8N\"\n"
            "\n"
            "[fps_threshold]\n"
            "upper = 144.5\n"
            "lower = 1e+20\n"
            "\n"
            "[graphics]\n"
            "api = \"dx11\"\n"
            "chart = \"gpu_spline_with_barpoly\"\n"
            "msaa = 8\n");
}

TEST(ConfigTextTest, InfiniteThresholdIsTomlInf) {
  Settings s{.upper = std::numeric_limits<double>::infinity()};
  EXPECT_NE(config_text(s).find("\nupper = inf\n"), std::string::npos);
}

// ---- round trips -----------------------------------------------------------------------

// What reading back a saved record gives: the same record without the unsaved fields.
Settings as_read_back(Settings s) {
  s.target_program = {};
  s.previous_provider = s.provider;
  return s;
}

std::vector<Settings> round_trip_cases() {
  std::vector<Settings> cases;
  for (uint8_t c = 0; c <= static_cast<uint8_t>(Chart::Default); ++c) {
    cases.push_back({.chart = static_cast<Chart>(c)});
  }
  for (Provider p : {Provider::D3D9, Provider::DXGKRNL, Provider::DXGI, Provider::Default}) {
    cases.push_back({.provider = p, .previous_provider = Provider::Default});
  }
  for (Backend b : {Backend::Vulkan, Backend::Dx11, Backend::Dx12, Backend::Default}) {
    cases.push_back({.api = b});
  }
  cases.push_back({.encode = Encode::Utf8N});
  cases.push_back({.encode = Encode::Utf8});
  for (uint32_t msaa : {1u, 8u, 16u, std::numeric_limits<uint32_t>::max()}) {
    cases.push_back({.msaa = msaa});
  }
  for (double t : {60.0, 0.1, 144.25, 1e20, 5e-324, std::numeric_limits<double>::max()}) {
    cases.push_back({.upper = t});
    cases.push_back({.lower = t});
  }
  cases.push_back({.target_program = {7, "a b.exe"}, .upper = 240.0, .lower = 30.0});
  return cases;
}

using WriteConfigTest = testing::WorkDirTest;

TEST_F(WriteConfigTest, EverySavedFieldReadsBackUnchanged) {
  for (const Settings& s : round_trip_cases()) {
    ASSERT_TRUE(write_config(s).ok());
    auto back = read_config();
    ASSERT_TRUE(back.ok()) << display(back.error());
    EXPECT_EQ(back.value(), as_read_back(s)) << config_text(s);
  }
}

struct Lossy {
  const char* label;
  Settings saved;
  Settings read_back;
};

TEST_F(WriteConfigTest, ValuesTheReaderDoesNotKeep) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Lossy cases[] = {
      {"dwm_core reads as default", {.provider = Provider::DwmCore}, {}},
      {"inf reads as the largest finite",
       {.upper = kInf},
       {.upper = std::numeric_limits<double>::max()}},
      {"nan reads as absent", {.lower = std::numeric_limits<double>::quiet_NaN()}, {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_config(c.saved).ok()) << c.label;
    auto back = read_config();
    ASSERT_TRUE(back.ok()) << c.label;
    EXPECT_EQ(back.value(), c.read_back) << c.label;
  }
}

TEST_F(WriteConfigTest, SavingTwiceKeepsOnlyTheSecondText) {
  ASSERT_TRUE(write_config({.upper = 60.0, .lower = 30.0, .chart = Chart::CpuMesh}).ok());
  ASSERT_TRUE(write_config(Settings{}).ok());
  EXPECT_EQ(read_file(), config_text(Settings{}));
  EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"});
}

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
  ConfigFileCalls calls = system_config_file_calls();
  calls.write_some = [](int fd, std::string_view bytes) -> long {
    if (bytes.size() > 10) return system_config_file_calls().write_some(fd, bytes.substr(0, 10));
    errno = 0;
    return 0;
  };
  auto result = write_config(Settings{}, calls);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(display(result.error()), "write accepted no byte");
  EXPECT_EQ(read_file(), old_text);
  EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"});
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
  const struct {
    const char* label;
    fs::perms mode;
    bool saves;
  } cases[] = {
      {"a writable file is written in place", fs::perms(0666), true},
      {"a read-only file fails", fs::perms(0444), false},
  };
  for (const auto& c : cases) {
    const std::string old_text = "provider = \"dxgi\"\n# keep me\n";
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
