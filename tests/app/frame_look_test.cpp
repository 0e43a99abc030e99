// What a frame's graph pass draws under each page.
#include <gtest/gtest.h>

#include "app/loop/frame_colors.hpp"
#include "controls/controls.hpp"

namespace velmora {
namespace {

// The SysLog and Config pages show the background and their widgets alone; the layers still get
// their values and ticks, but are drawn under the Main page only.
TEST(FrameLook, TheLayersAreDrawnUnderTheMainPageOnly) {
  const ui::Color background{0.0F, 0.0F, 0.0F, 0.25F};
  const struct {
    const char* name;
    uint32_t page;
    bool has_layers;
    bool draws_layers;
  } cases[] = {
      {"Main", kMainPageIndex, true, true},
      {"SysLog", kSysLogPageIndex, true, false},
      {"Config", kConfigPageIndex, true, false},
      {"Main without layers", kMainPageIndex, false, false},
  };
  for (const auto& c : cases) {
    const FrameLook look = frame_look(background, c.page, c.has_layers);
    EXPECT_EQ(look.layers, c.draws_layers) << c.name;
    // The default background lets the desktop show through on every page.
    EXPECT_EQ(look.clear.r, 0.0) << c.name;
    EXPECT_EQ(look.clear.g, 0.0) << c.name;
    EXPECT_EQ(look.clear.b, 0.0) << c.name;
    EXPECT_EQ(look.clear.a, 0.25) << c.name;
  }
}

}  // namespace
}  // namespace velmora
