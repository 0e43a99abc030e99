// Reading "config.toml": every key's accepted values and fallbacks, and the failures that
// leave one system-log line and the defaults.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>

#include "../support/os_error_text.hpp"
#include "fixture.hpp"
#include "settings/io_toml.hpp"

namespace velmora {
namespace {

using etw::Provider;

// A threshold of inf is clamped to this largest finite double.
constexpr double kMaxFinite = std::numeric_limits<double>::max();

// want is compared as a whole record. A case whose value falls back uses {}, meaning every field
// stays at its default.
struct ReadCase {
  const char* label;
  const char* text;
  Settings want;
};

// Prints only the label, so a failing parameter shows a readable name.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.label;
}

class ParseConfigTest : public ::testing::TestWithParam<ReadCase> {};

// parse_config works on text without touching a file. googletest builds the streamed message only
// when the assertion fails, so error() is called only on a failed parse.
TEST_P(ParseConfigTest, ReadsValueOrFallsBack) {
  auto got = parse_config(GetParam().text);
  ASSERT_TRUE(got.ok()) << display(got.error());
  EXPECT_EQ(got.value(), GetParam().want);
}

// The reader copies the provider into previous_provider, so a case with a provider sets both.
Settings provider(Provider p) {
  // The designated initializers leave every other field at its default.
  return {.provider = p, .previous_provider = p};
}

// Provider values match without regard to case, using a lower-casing that maps the Kelvin sign to
// k. Key names must match exactly, and surrounding spaces are not trimmed. Any value not
// recognized leaves the default without failing the parse.
INSTANTIATE_TEST_SUITE_P(
    Provider, ParseConfigTest,
    ::testing::Values(ReadCase{"capitals", "provider = \"DXGI\"", provider(Provider::DXGI)},
                      ReadCase{"d3d9", "provider = \"d3d9\"", provider(Provider::D3D9)},
                      ReadCase{"mixed case", "provider = \"DxgKrnl\"", provider(Provider::DXGKRNL)},
                      ReadCase{"kelvin sign lower-cases to k", "provider = \"DXG\u212ARNL\"",
                               provider(Provider::DXGKRNL)},
                      ReadCase{"dwm_core is not offered", "provider = \"dwm_core\"", {}},
                      ReadCase{"not a string", "provider = 1", {}},
                      ReadCase{"key names are exact", "Provider = \"dxgi\"", {}},
                      ReadCase{"no partial match", "provider = \"dxgi \"", {}}));

// Encode accepts the names with or without the hyphen, in any case. "UTF-8" reads as Utf8, which
// is already the default, so want is {}.
INSTANTIATE_TEST_SUITE_P(
    Encode, ParseConfigTest,
    ::testing::Values(
        ReadCase{"utf8n capitals", "encode = \"UTF8N\"", {.encode = Encode::Utf8N}},
        ReadCase{"as the writer saves it", "encode = \"UTF-8N\"", {.encode = Encode::Utf8N}},
        ReadCase{"utf-8n lower case", "encode = \"utf-8n\"", {.encode = Encode::Utf8N}},
        ReadCase{"utf-8", "encode = \"UTF-8\"", {}}, ReadCase{"not a string", "encode = 1", {}},
        ReadCase{"unknown", "encode = \"sjis\"", {}}));

// api is read only under [graphics]. msaa must be an integer from 1 up to what 32 bits hold:
// 4294967296 is 2^32, so it falls back to 4. Floats and strings also fall back.
INSTANTIATE_TEST_SUITE_P(
    Graphics, ParseConfigTest,
    ::testing::Values(
        ReadCase{"api", "[graphics]\napi = \"VULKAN\"", {.api = Backend::Vulkan}},
        ReadCase{"dx11", "[graphics]\napi = \"dx11\"", {.api = Backend::Dx11}},
        ReadCase{"dx12", "[graphics]\napi = \"Dx12\"", {.api = Backend::Dx12}},
        ReadCase{"unknown api", "[graphics]\napi = \"metal\"", {}},
        ReadCase{"top-level api is not read", "api = \"dx12\"", {}},
        ReadCase{
            "chart in capitals", "[graphics]\nchart = \"GPU_SPLINE\"", {.chart = Chart::GpuSpline}},
        ReadCase{"chart 6 as the writer saves it",
                 "[graphics]\nchart = \"gpu_spline_with_barpoly\"",
                 {.chart = Chart::GpuSplineWithCpuBarPoly}},
        ReadCase{"chart 6 reader name",
                 "[graphics]\nchart = \"GPU_Spline_With_CPU_Barpoly\"",
                 {.chart = Chart::GpuSplineWithCpuBarPoly}},
        ReadCase{"chart 0", "[graphics]\nchart = \"cpu_mesh\"", {.chart = Chart::CpuMesh}},
        ReadCase{"chart empty", "[graphics]\nchart = \"empty\"", {.chart = Chart::Empty}},
        ReadCase{"unknown chart", "[graphics]\nchart = \"pie\"", {}},
        ReadCase{"chart not a string", "[graphics]\nchart = 3", {}},
        ReadCase{"msaa 8", "[graphics]\nmsaa = 8", {.msaa = 8}},
        ReadCase{"msaa 1", "[graphics]\nmsaa = 1", {.msaa = 1}},
        ReadCase{"msaa 0", "[graphics]\nmsaa = 0", {}},
        ReadCase{"msaa negative", "[graphics]\nmsaa = -4", {}},
        ReadCase{"msaa string", "[graphics]\nmsaa = \"4\"", {}},
        ReadCase{"msaa float", "[graphics]\nmsaa = 8.0", {}},
        ReadCase{"msaa beyond 32 bits", "[graphics]\nmsaa = 4294967296", {}},
        ReadCase{"graphics not a table", "graphics = \"dx12\"", {}},
        ReadCase{"table names are exact", "[Graphics]\nmsaa = 8", {}}));

// Integers are widened to double. Zero, negatives, nan and -inf fall back to absent, while inf is
// clamped rather than dropped.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ParseConfigTest,
    ::testing::Values(
        ReadCase{"integer", "[fps_threshold]\nupper = 60", {.upper = 60.0}},
        ReadCase{"float", "[fps_threshold]\nupper = 60.0", {.upper = 60.0}},
        ReadCase{"lower alone", "[fps_threshold]\nlower = 30.5", {.lower = 30.5}},
        ReadCase{
            "both", "[fps_threshold]\nupper = 144\nlower = 30", {.upper = 144.0, .lower = 30.0}},
        ReadCase{"zero float", "[fps_threshold]\nupper = 0.0", {}},
        ReadCase{"zero integer", "[fps_threshold]\nupper = 0", {}},
        ReadCase{"negative integer", "[fps_threshold]\nupper = -5", {}},
        ReadCase{"negative float", "[fps_threshold]\nupper = -5.0", {}},
        ReadCase{"nan", "[fps_threshold]\nupper = nan", {}},
        ReadCase{"minus inf", "[fps_threshold]\nupper = -inf", {}},
        ReadCase{"inf is clamped", "[fps_threshold]\nupper = inf", {.upper = kMaxFinite}},
        ReadCase{"string", "[fps_threshold]\nupper = \"60\"", {}},
        ReadCase{"fps_threshold not a table", "fps_threshold = 60", {}}));

// A value falling back or an unknown key never fails the whole read. In the full file the
// top-level api is ignored and the [graphics] one is used.
INSTANTIATE_TEST_SUITE_P(
    Document, ParseConfigTest,
    ::testing::Values(ReadCase{"empty text", "", {}},
                      ReadCase{"only the table headers", "[graphics]\n[fps_threshold]\n", {}},
                      ReadCase{"leading byte-order mark", "\xEF\xBB\xBFprovider = \"dxgi\"",
                               provider(Provider::DXGI)},
                      ReadCase{"unknown keys are ignored",
                               "colour = 3\n[graphics]\nfont = \"x\"\nmsaa = 2",
                               {.msaa = 2}},
                      ReadCase{"a full file",
                               "api = \"dx12\"\nprovider = \"dxgi\"\nencode = \"UTF-8N\"\n"
                               "[fps_threshold]\nupper = 120.0\nlower = 24\n"
                               "[graphics]\napi = \"dx12\"\nchart = \"cpu_barpoly2\"\nmsaa = 8\n",
                               {.upper = 120.0,
                                .lower = 24.0,
                                .msaa = 8,
                                .provider = Provider::DXGI,
                                .api = Backend::Dx12,
                                .encode = Encode::Utf8N,
                                .chart = Chart::CpuBarPoly2,
                                .previous_provider = Provider::DXGI}}));

// ---- through the file ------------------------------------------------------------------

using LoadSettingsTest = testing::WorkDirTest;

// load_settings reads "config.toml" from the working directory, which the fixture set. A
// successful read leaves the log empty.
TEST_F(LoadSettingsTest, ReadsTheFileInTheWorkingDirectory) {
  write_file("provider = \"DXGI\"\n[graphics]\nmsaa = 8\n");
  auto log = etw::make_sys_log();
  Settings s = load_settings(log);
  EXPECT_EQ(s.provider, Provider::DXGI);
  EXPECT_EQ(s.previous_provider, Provider::DXGI);
  EXPECT_EQ(s.msaa, 8u);
  EXPECT_EQ(etw::log_snapshot(*log), "");
}

// The expected line is whatever text os_error_text builds from these two codes, followed by a
// newline.
TEST_F(LoadSettingsTest, MissingFileLogsTheErrorFirstAndGivesDefaults) {
  auto log = etw::make_sys_log();
  Settings s = load_settings(log);
  EXPECT_EQ(s, Settings{});
  EXPECT_EQ(s.msaa, 4u);
  EXPECT_EQ(s.chart, Chart::Default);
  EXPECT_EQ(etw::log_snapshot(*log),
            testing_support::os_error_text(ENOENT, 2 /* file not found */) + "\n");
}

// log_contains is only a fragment of the message, because the rest of the wording comes from the
// parser.
struct BadFile {
  const char* label;
  std::string text;
  std::string log_contains;
};

void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.label;
}

class BadFileTest : public testing::WorkDirTest, public ::testing::WithParamInterface<BadFile> {};

// Checks for exactly one line: the only newline is the last character.
TEST_P(BadFileTest, LogsOneLineAndGivesDefaults) {
  write_file(GetParam().text);
  auto log = etw::make_sys_log();
  EXPECT_EQ(load_settings(log), Settings{});
  std::string text = etw::log_snapshot(*log);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_NE(text.find(GetParam().log_contains), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BadFileTest,
    ::testing::Values(BadFile{"syntax error", "provider = \"dxgi\"\n[graphics\nmsaa = 8\n",
                              "at line 2, column "},
                      BadFile{"unterminated string", "provider = \"dxgi\n", "at line 1, column "},
                      BadFile{"message quoting a line break", "msaa = f\nx = 1\n", "saw 'f\\n'"},
                      BadFile{"non-ASCII character where whitespace may stand",
                              "msaa = 8\xE3\x81\x82\n", "at line 1, column 9"},
                      BadFile{"duplicate key", "msaa = 1\nmsaa = 2\n", "at line 2, column "},
                      BadFile{"not UTF-8", "provider = \"dx\xC3\x28gi\"\n", "at line 1, column "}));

// A directory under the config file's name cannot be read as a file; the reader gives the defaults
// and logs a single line.
TEST_F(LoadSettingsTest, UnreadableFileLogsOneLine) {
  std::filesystem::create_directory("config.toml");
  auto log = etw::make_sys_log();
  EXPECT_EQ(load_settings(log), Settings{});
  EXPECT_EQ(etw::log_snapshot(*log), "Is a directory\n");
}

}  // namespace
}  // namespace velmora
