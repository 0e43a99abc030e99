// Writing "config.toml": the text in its fixed order and round trips through the reader. How a
// save meets the POSIX file system (modes, links, limits) is write_config_posix_test.cpp's.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "settings/io_toml.hpp"

namespace velmora {
namespace {

using etw::Provider;

// With nothing set, the [fps_threshold] table is still written but holds no key, msaa is written
// as 4, and the one api value appears twice: at the top and again under [graphics].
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

// target_program and previous_provider are set, yet the expected text is the default text plus one
// upper line, so neither field is saved; 60.0 keeps its ".0".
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
  // Shows each written spelling: Utf8N as "UTF-8N", GpuSplineWithCpuBarPoly as
  // "gpu_spline_with_barpoly", and 1e20 in exponent form as "1e+20".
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
  // The newlines on both sides make the match cover the whole line, not just a line that starts
  // with "upper = inf".
  EXPECT_NE(config_text(s).find("\nupper = inf\n"), std::string::npos);
}

// ---- round trips -----------------------------------------------------------------------

// What reading back a saved record gives: the same record without the unsaved fields.
Settings as_read_back(Settings s) {
  // The record expected back loses target_program, and previous_provider comes back equal to the
  // provider that was read.
  s.target_program = {};
  s.previous_provider = s.provider;
  return s;
}

std::vector<Settings> round_trip_cases() {
  std::vector<Settings> cases;
  // Walks every Chart value numbered 0 through Default, one record each.
  for (uint8_t c = 0; c <= static_cast<uint8_t>(Chart::Default); ++c) {
    cases.push_back({.chart = static_cast<Chart>(c)});
  }
  for (Provider p : {Provider::D3D9, Provider::DXGKRNL, Provider::DXGI, Provider::Default}) {
    // previous_provider is overwritten by as_read_back, so the value given here does not change
    // what is expected.
    cases.push_back({.provider = p, .previous_provider = Provider::Default});
  }
  for (Backend b : {Backend::Vulkan, Backend::Dx11, Backend::Dx12, Backend::Default}) {
    cases.push_back({.api = b});
  }
  cases.push_back({.encode = Encode::Utf8N});
  cases.push_back({.encode = Encode::Utf8});
  // Includes the largest uint32_t to show msaa is written and read without narrowing.
  for (uint32_t msaa : {1u, 8u, 16u, std::numeric_limits<uint32_t>::max()}) {
    cases.push_back({.msaa = msaa});
  }
  // Each value is tried once as upper and once as lower; 5e-324 and the largest double check that
  // the text keeps every bit of the number.
  for (double t : {60.0, 0.1, 144.25, 1e20, 5e-324, std::numeric_limits<double>::max()}) {
    cases.push_back({.upper = t});
    cases.push_back({.lower = t});
  }
  // A program name with a space is set alongside both thresholds, but as_read_back drops it, as
  // the save does.
  cases.push_back({.target_program = {7, "a b.exe"}, .upper = 240.0, .lower = 30.0});
  return cases;
}

using WriteConfigTest = testing::WorkDirTest;

TEST_F(WriteConfigTest, EverySavedFieldReadsBackUnchanged) {
  // Every case saves over the previous one in the same working folder.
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
    // An empty read_back means the reader returns the default Settings for that case.
    EXPECT_EQ(back.value(), c.read_back) << c.label;
  }
}

// The second, shorter text must replace the first fully, leaving no lines from the first and no
// temporary file beside config.toml.
TEST_F(WriteConfigTest, SavingTwiceKeepsOnlyTheSecondText) {
  ASSERT_TRUE(write_config({.upper = 60.0, .lower = 30.0, .chart = Chart::CpuMesh}).ok());
  ASSERT_TRUE(write_config(Settings{}).ok());
  EXPECT_EQ(read_file(), config_text(Settings{}));
  EXPECT_EQ(entries(), std::vector<std::string>{"config.toml"});
}

}  // namespace
}  // namespace velmora
