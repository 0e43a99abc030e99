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
    {"a large regular file",
     [] {
       std::ofstream("config.toml", std::ios::binary)
           << std::string(1 << 20, '#') << "\n[graphics]\nmsaa = 8\n";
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

}  // namespace
}  // namespace velmora
