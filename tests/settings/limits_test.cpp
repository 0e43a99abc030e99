// "config.toml" beyond what a settings file can be: nested deeper than the parser can take or
// larger than the reader takes. Each is refused with one system-log line before the parser sees
// it; on POSIX systems each read runs in a child process, since a text the parser recursed into
// without end would end the test program.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fixture.hpp"
#include "settings/io_toml.hpp"
#include "settings/toml_nesting.hpp"

#ifndef _WIN32
#include "../support/in_child.hpp"
#endif

namespace velmora {
namespace {

std::string repeat(std::string_view piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

const std::string kReadable = "[graphics]\nmsaa = 8\n";

// `tail` padded with a comment in front to `size` bytes.
std::string of_size(size_t size, const std::string& tail) {
  return "#" + std::string(size - tail.size() - 2, '-') + "\n" + tail;
}

struct Limit {
  const char* label;
  std::string text;
  std::string log;  // the system log's text after the read; empty: it read kReadable's msaa
};

void PrintTo(const Limit& c, std::ostream* os) {
  *os << c.label;
}

std::string nested(size_t depth, size_t line = 1) {
  return "TOML nested " + std::to_string(depth) + " levels deep at line " + std::to_string(line) +
         ", deeper than the limit of 256\n";
}

const Limit kLimits[] = {
    {"a key of 40,000 dotted parts", repeat("a.", 39'999) + "a = 1\n", nested(40'000)},
    {"a table header of 300 parts", kReadable + "[" + repeat("t.", 299) + "t]\nx = 1\n",
     nested(300, 3)},
    {"an array of tables header of 300 parts", "[[" + repeat("t.", 299) + "t]]\n", nested(300)},
    {"inline tables 300 deep", "x = " + repeat("{ a = ", 300) + "1" + repeat(" }", 300) + "\n",
     nested(300)},
    {"arrays 300 deep", "x = " + repeat("[", 300) + repeat("]", 300) + "\n", nested(300)},
    {"a multi-line array 300 deep", "x = [\n" + repeat("[\n", 299) + repeat("]\n", 300),
     nested(300, 300)},
    {"a dotted key of 256 parts still reads", kReadable + repeat("k.", 255) + "k = 1\n", ""},
    {"arrays 256 deep still read", "x = " + repeat("[", 256) + repeat("]", 256) + "\n" + kReadable,
     ""},
    {"dots and brackets in a basic string",
     "s = \"\\\" " + repeat(".[{", 1000) + "\"\n" + kReadable, ""},
    {"dots and brackets in a literal string", "s = '" + repeat(".[{", 1000) + "'\n" + kReadable,
     ""},
    {"dots and brackets in a multi-line basic string",
     "s = \"\"\"\n" + repeat(".[{\"\n", 1000) + "\"\"\"\n" + kReadable, ""},
    {"dots and brackets in a multi-line literal string",
     "s = '''\n" + repeat(".[{'\n", 1000) + "'''\n" + kReadable, ""},
    {"dots and brackets in a comment", "# " + repeat(".[{", 1000) + "\n" + kReadable, ""},
    {"dots in a quoted key", "\"" + repeat("q.", 1000) + "\" = 1\n" + kReadable, ""},
    {"a file of 1 MiB and 1 byte", of_size(kConfigFileLimit + 1, kReadable),
     "Is 1048577 bytes, larger than 1 MiB\n"},
    {"a file of exactly 1 MiB", of_size(kConfigFileLimit, kReadable), ""},
};

// What the system log holds after load_settings, and "<other settings>" after it where the
// settings are not the ones the case expects.
std::string load_outcome(const Limit& c) {
  const Settings want = c.log.empty() ? Settings{.msaa = 8} : Settings{};
  auto log = etw::make_sys_log();
  const Settings got = load_settings(log);
  return etw::log_snapshot(*log) + (got == want ? "" : "<other settings>");
}

class ConfigLimitTest : public testing::WorkDirTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(ConfigLimitTest, IsReadOrRefusedWithOneLine) {
  write_file(GetParam().text);
#ifdef _WIN32
  EXPECT_EQ(load_outcome(GetParam()), GetParam().log);
#else
  const Limit& c = GetParam();
  EXPECT_EQ(testing_support::in_child_within(20, [&] { return load_outcome(c); }), c.log);
#endif
}

INSTANTIATE_TEST_SUITE_P(Texts, ConfigLimitTest, ::testing::ValuesIn(kLimits));

// The writer's text is far within both limits, so a save never leaves a file the reader refuses.
TEST(SavedConfigTest, IsWithinTheReadersLimits) {
  const Settings widest = {.target_program = {7, "a b.exe"},
                           .upper = 5e-324,
                           .lower = std::numeric_limits<double>::max(),
                           .msaa = std::numeric_limits<uint32_t>::max(),
                           .provider = etw::Provider::DXGKRNL,
                           .api = Backend::Vulkan,
                           .encode = Encode::Utf8N,
                           .chart = Chart::GpuSplineWithCpuBarPoly};
  const std::string text = config_text(widest);
  EXPECT_LT(text.size(), kConfigFileLimit / 1000);
  EXPECT_LE(deepest_nesting(text).depth, 2u) << text;
  EXPECT_TRUE(parse_config(text).ok());
}

}  // namespace
}  // namespace velmora
