// Reading "config.toml" where a POSIX file system puts something other than a regular file in
// its place: each read runs in a child process under a time limit, since a wrong one would wait
// for a writer or read without end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../support/in_child.hpp"
#include "../support/non_regular_files.hpp"
#include "fixture.hpp"
#include "settings/config_file_os.hpp"
#include "settings/io_toml.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct Kind {
  const char* label;
  std::function<bool()> make;  // puts it in place of "config.toml"
  Settings settings;           // what the reader gives
  std::string log;             // and the system log's text after it
};

void PrintTo(const Kind& k, std::ostream* os) {
  *os << k.label;
}

const Kind kKinds[] = {
    {"a FIFO", [] { return ::mkfifo("config.toml", 0644) == 0; }, Settings{},
     "Is a FIFO, not a regular file\n"},
    {"a link to a FIFO",
     [] { return ::mkfifo("pipe", 0644) == 0 && ::symlink("pipe", "config.toml") == 0; },
     Settings{}, "Is a FIFO, not a regular file\n"},
    {"a link to a device that never ends",
     [] { return ::symlink("/dev/zero", "config.toml") == 0; }, Settings{},
     "Is a character device, not a regular file\n"},
    {"a socket", [] { return testing_support::make_socket_file("config.toml"); }, Settings{},
     "Is a socket, not a regular file\n"},
    {"a regular file as large as the reader takes",
     [] {
       const std::string tail = "\n[graphics]\nmsaa = 8\n";
       std::ofstream("config.toml", std::ios::binary)
           << std::string(kConfigFileLimit - tail.size(), '#') << tail;
       return true;
     },
     Settings{.msaa = 8}, ""},
};

class ConfigKindTest : public testing::WorkDirTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(ConfigKindTest, IsReadWithinItsLimitOrRefusedWithOneLine) {
  ASSERT_TRUE(GetParam().make());
  const Settings want = GetParam().settings;
  std::string outcome = testing_support::in_child_within(20, [&] {
    auto log = etw::make_sys_log();
    Settings got = load_settings(log);
    return etw::log_snapshot(*log) + (got == want ? "" : "<other settings>");
  });
  EXPECT_EQ(outcome, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConfigKindTest, ::testing::ValuesIn(kKinds));

using ConfigRaceTest = testing::WorkDirTest;

// The name is a regular file when the reader looks at it and a FIFO when it opens it: the open
// must not wait for a writer that never comes.
TEST_F(ConfigRaceTest, ANameThatBecomesAFifoAfterTheLookIsNotWaitedOn) {
  write_file(config_text({.msaa = 8}));
  os::FileReadCalls calls;
  calls.before_open = [](const std::string& path) {
    if (::unlink(path.c_str()) != 0 || ::mkfifo(path.c_str(), 0644) != 0) ::_exit(4);
  };
  std::string outcome = testing_support::in_child_within(10, [&] {
    auto text = os::read_config_file(calls);
    return text ? std::string("<read>") : display(text.error());
  });
  EXPECT_EQ(outcome, "Is a FIFO, not a regular file");
  EXPECT_EQ(fs::symlink_status("config.toml").type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace velmora
