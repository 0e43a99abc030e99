// Display and debug texts of the settings' enums and the target program's texts.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "settings/settings.hpp"

namespace velmora {
namespace {

// name gives the text the config file uses, and debug_name gives the enumerator's spelling.
// operator<< prints the name form.
TEST(SettingsNamesTest, EncodeTexts) {
  EXPECT_EQ(name(Encode::Utf8), "UTF-8");
  EXPECT_EQ(name(Encode::Utf8N), "UTF-8N");
  EXPECT_EQ(debug_name(Encode::Utf8), "Utf8");
  EXPECT_EQ(debug_name(Encode::Utf8N), "Utf8N");
  std::ostringstream os;
  os << Encode::Utf8N;
  EXPECT_EQ(os.str(), "UTF-8N");
}

TEST(SettingsNamesTest, BackendTexts) {
  struct Case {
    Backend backend;
    const char* display;
    const char* debug;
  };
  // Each Case is copied out of the initializer list into the structured binding.
  for (auto [b, display, debug] :
       {Case{Backend::Vulkan, "vulkan", "Vulkan"}, Case{Backend::Dx11, "dx11", "Dx11"},
        Case{Backend::Dx12, "dx12", "Dx12"}, Case{Backend::Default, "default", "Default"}}) {
    EXPECT_EQ(name(b), display);
    EXPECT_EQ(debug_name(b), debug);
    std::ostringstream os;
    os << b;
    EXPECT_EQ(os.str(), display);
  }
}

// Casting 0 through 8 fixes each chart's underlying value: cpu_mesh is 0 and default is 8.
// Reordering the enum would change which name each value is written as.
TEST(SettingsNamesTest, ChartWriterNamesByValue) {
  const char* names[] = {
      "cpu_mesh",   "lazy_cpu_mesh",           "cpu_barpoly", "cpu_barpoly2", "cpu_polyline",
      "gpu_spline", "gpu_spline_with_barpoly", "empty",       "default"};
  for (uint8_t v = 0; v < std::size(names); ++v) {
    EXPECT_EQ(name(static_cast<Chart>(v)), names[v]) << int(v);
  }
}

TEST(TargetProgramTest, ListLabelIsIdSpaceName) {
  EXPECT_EQ(list_label({4242, "game.exe"}), "4242 game.exe");
  // An empty name still keeps the space after the id.
  EXPECT_EQ(list_label({0, ""}), "0 ");
  EXPECT_EQ(list_label({7, "my game \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.exe"}),
            "7 my game \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.exe");
}

TEST(TargetProgramTest, DebugTextAndEquality) {
  EXPECT_EQ(debug_text({4242, "game.exe"}), "TargetProgram { id: 4242, name: \"game.exe\" }");
  // debug_text escapes a quote inside the name as backslash-quote.
  EXPECT_EQ(debug_text({1, "a\"b"}), "TargetProgram { id: 1, name: \"a\\\"b\" }");
  EXPECT_EQ((TargetProgram{1, "a.exe"}), (TargetProgram{1, "a.exe"}));
  EXPECT_NE((TargetProgram{1, "a.exe"}), (TargetProgram{2, "a.exe"}));
  // Equality compares the name case-sensitively as well as the id.
  EXPECT_NE((TargetProgram{1, "a.exe"}), (TargetProgram{1, "A.exe"}));
}

// The defaults are no thresholds, msaa 4, Utf8, and Default for provider, api, chart and previous
// provider. The handle's settings are reached through ->value.
TEST(SettingsTest, DefaultsAndSharedHandle) {
  Settings s;
  EXPECT_EQ(s.target_program, (TargetProgram{0, ""}));
  EXPECT_FALSE(s.upper.has_value());
  EXPECT_FALSE(s.lower.has_value());
  EXPECT_EQ(s.msaa, 4u);
  EXPECT_EQ(s.provider, etw::Provider::Default);
  EXPECT_EQ(s.api, Backend::Default);
  EXPECT_EQ(s.encode, Encode::Utf8);
  EXPECT_EQ(s.chart, Chart::Default);
  EXPECT_EQ(s.previous_provider, etw::Provider::Default);
  SettingsHandle handle = make_settings_handle({.msaa = 8});
  EXPECT_EQ(handle->value.msaa, 8u);
}

}  // namespace
}  // namespace velmora
