// The toolkit renderer on a software GPU: a text and a button drawn offscreen over a cleared
// frame, read back. Set VELMORA_UI_SNAPSHOT=<folder> to keep the frames as PPM images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/staging.hpp"
#include "platform/ui/program.hpp"
#include "platform/ui/renderer.hpp"
#include "ui_gpu_fixture.hpp"

namespace velmora {
namespace {

struct Press {};

struct BlueButton final : ui::ButtonStyleSheet {
  ui::ButtonAppearance active() const override {
    return {.background = ui::Color{0.11F, 0.42F, 0.87F, 1.0F},
            .border_radius = 4.0F,
            .text_color = ui::Color::white()};
  }
};

// White text on the first line, a blue button below it; nothing to the right or the bottom.
struct Panel {
  using Message = Press;
  ui::ButtonState button;
  ui::Command update(Press) { return {}; }
  ui::Element<Press> view() {
    return ui::Column<Press>()
        .spacing(10)
        .push(ui::Text("記録開始 Main").size(20).color(ui::Color::white()))
        .push(ui::Button<Press>(button, ui::Text("Save").size(10))
                  .padding(ui::Padding(10, 40, 10, 40))
                  .style(BlueButton{})
                  .on_press(Press{}));
  }
};

using Case = testing_support::GpuCase;

class UiRenderer : public testing_support::UiGpuTest {
 protected:
  // Clears a target to `clear` in one pass, then draws the panel over it in another.
  gpu::Pixels render(const ui::Viewport& viewport, gpu::Color clear,
                     const std::vector<std::string>& overlay = {}) {
    ui::Renderer renderer(gpu_->device, GetParam().format);
    ui::Debug debug;
    ui::ProgramState<Panel> state(Panel{}, viewport.logical_size(), {-1, -1}, renderer, debug);
    auto target = gpu::OffscreenTarget::create(gpu_->device, viewport.physical_width(),
                                               viewport.physical_height(), GetParam().format);
    auto pixels = draw(renderer, target, viewport, clear, state.primitive(), overlay);
    snapshot(pixels);
    return pixels;
  }

  // Clears `target` to `clear`, draws `primitive` over it with `renderer` and reads it back; the
  // pointer is over none of it.
  gpu::Pixels draw(ui::Renderer& renderer, const gpu::OffscreenTarget& target,
                   const ui::Viewport& viewport, gpu::Color clear, const ui::Primitive& primitive,
                   const std::vector<std::string>& overlay = {}) {
    ui::MouseInteraction cursor{};
    gpu::Pixels pixels =
        UiGpuTest::draw(renderer, target, viewport, clear, primitive, overlay, &cursor);
    EXPECT_EQ(cursor, ui::MouseInteraction::Idle);
    return pixels;
  }

  static void snapshot(const gpu::Pixels& pixels) {
    const char* folder = std::getenv("VELMORA_UI_SNAPSHOT");
    if (folder == nullptr) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(folder) + "/" + info->name() + ".ppm";
    for (char& c : name) {
      if (c == '/' && &c > name.data() + std::string(folder).size()) c = '_';
    }
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << pixels.width << " " << pixels.height << "\n255\n";
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
      for (std::uint32_t x = 0; x < pixels.width; ++x) {
        const auto p = pixels.rgba(x, y);
        out.put(static_cast<char>(p[0])).put(static_cast<char>(p[1])).put(static_cast<char>(p[2]));
      }
    }
  }

  // Pixels of the region that differ from `background` by more than rounding.
  static int differing(const gpu::Pixels& pixels, ui::Rectangle region,
                       std::array<std::uint8_t, 4> background) {
    int count = 0;
    for (auto y = static_cast<std::uint32_t>(region.y); y < region.y + region.height; ++y) {
      for (auto x = static_cast<std::uint32_t>(region.x); x < region.x + region.width; ++x) {
        const auto p = pixels.rgba(x, y);
        for (int c = 0; c < 3; ++c) {
          if (std::abs(p[c] - background[c]) > 2) {
            ++count;
            break;
          }
        }
      }
    }
    return count;
  }
};

void expect_near(std::array<std::uint8_t, 4> actual, std::array<int, 4> expected) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(actual[c], expected[c], 2) << "component " << c;
}

}  // namespace

TEST_P(UiRenderer, DrawsTextAndButtonOverTheFrame) {
  // A grey that stores the same bytes in sRGB and plain targets: 0 and 1 are fixed points.
  const auto pixels = render(ui::Viewport(240, 120, 1.0), {0.0, 0.0, 0.0, 1.0});
  ASSERT_EQ(pixels.width, 240U);
  const std::array<std::uint8_t, 4> black{0, 0, 0, 255};
  // The text's first line: many glyph pixels, white at the strokes' cores.
  EXPECT_GT(differing(pixels, {0, 0, 120, 20}, black), 150);
  // The button (below the text and the spacing, 30 high, 80 + the label wide) in its colour,
  // sRGB bytes 28, 107, 222 whatever the target stores.
  expect_near(pixels.rgba(5, 45), {28, 107, 222, 255});
  // Its label in white at the middle.
  EXPECT_GT(differing(pixels, {40, 35, 20, 10}, {28, 107, 222, 255}), 20);
  // The rest of the frame keeps what was there: loaded, not cleared.
  EXPECT_EQ(differing(pixels, {150, 0, 90, 120}, black), 0);
  EXPECT_EQ(differing(pixels, {0, 70, 240, 50}, black), 0);
}

TEST_P(UiRenderer, ScaleFactorScalesTheUserInterfaceInPhysicalPixels) {
  // 480 x 240 physical at scale 2 is the same 240 x 120 logical layout, twice as large.
  const auto pixels = render(ui::Viewport(480, 240, 2.0), {0.0, 0.0, 0.0, 1.0});
  ASSERT_EQ(pixels.width, 480U);
  expect_near(pixels.rgba(10, 90), {28, 107, 222, 255});
  EXPECT_EQ(differing(pixels, {300, 0, 180, 240}, {0, 0, 0, 255}), 0);
  EXPECT_EQ(differing(pixels, {0, 140, 480, 100}, {0, 0, 0, 255}), 0);
}

TEST_P(UiRenderer, OverlayLinesAreDrawnFromTheTopLeft) {
  // The collector's overlay stays empty in the program; lines handed in are drawn, one a line.
  EXPECT_TRUE(ui::Debug{}.overlay().empty());
  const auto pixels =
      render(ui::Viewport(240, 120, 1.0), {0.0, 0.0, 0.0, 1.0}, {"", "", "", "", "overlay"});
  const std::array<std::uint8_t, 4> black{0, 0, 0, 255};
  EXPECT_GT(differing(pixels, {0, 80, 100, 20}, black), 50);
  EXPECT_EQ(differing(pixels, {0, 104, 240, 16}, black), 0);
}

// One renderer drawing a run of primitives, as the program's frames do: each draw shows what a
// fresh renderer shows for its primitive, whatever the draws before it uploaded or left out, and
// the renderer knows when a draw would repeat the last one.
TEST_P(UiRenderer, EachDrawShowsItsOwnPrimitiveAndSaysWhenItWouldRepeatTheLast) {
  const ui::Viewport viewport(240, 120, 1.0);
  const gpu::Color clear{0.0, 0.0, 0.0, 1.0};
  ui::Renderer renderer(gpu_->device, GetParam().format);
  ui::Debug debug;
  ui::ProgramState<Panel> state(Panel{}, viewport.logical_size(), {-1, -1}, renderer, debug);
  const ui::Primitive panel = state.primitive();
  ui::Primitive moved = panel;  // the same triangles 100 to the right
  for (ui::DrawVertex& v : moved.vertices)
    v.x += 100.0F;
  ui::Primitive recoloured = panel;  // the same triangles, another colour
  for (ui::DrawVertex& v : recoloured.vertices)
    v.color ^= 0x00FF00FFU;
  ASSERT_FALSE(panel.empty());
  const auto target = gpu::OffscreenTarget::create(gpu_->device, 240, 120, GetParam().format);

  EXPECT_FALSE(renderer.draws_same(viewport, panel, {}));  // nothing drawn yet
  const gpu::Pixels first = draw(renderer, target, viewport, clear, panel);
  EXPECT_TRUE(renderer.draws_same(viewport, panel, {}));
  EXPECT_FALSE(renderer.draws_same(viewport, moved, {}));
  EXPECT_FALSE(renderer.draws_same(viewport, recoloured, {}));
  EXPECT_FALSE(renderer.draws_same(ui::Viewport(240, 120, 2.0), panel, {}));
  EXPECT_FALSE(renderer.draws_same(ui::Viewport(240, 100, 1.0), panel, {}));
  EXPECT_FALSE(renderer.draws_same(viewport, panel, {"overlay"}));

  struct Step {
    const char* name;
    const ui::Primitive& primitive;
  };
  for (const Step& step : {Step{"panel again", panel}, Step{"moved", moved},
                           Step{"recoloured", recoloured}, Step{"panel", panel}}) {
    const gpu::Pixels drawn = draw(renderer, target, viewport, clear, step.primitive);
    EXPECT_TRUE(renderer.draws_same(viewport, step.primitive, {})) << step.name;
    // A fresh renderer whose atlas has grown by the panel's characters, as the first one's has.
    ui::Renderer fresh(gpu_->device, GetParam().format);
    ui::ProgramState<Panel> baking(Panel{}, viewport.logical_size(), {-1, -1}, fresh, debug);
    EXPECT_EQ(drawn.bytes, draw(fresh, target, viewport, clear, step.primitive).bytes) << step.name;
  }
  EXPECT_NE(draw(renderer, target, viewport, clear, moved).bytes, first.bytes);
  const gpu::Pixels with_overlay = draw(renderer, target, viewport, clear, panel, {"overlay"});
  EXPECT_TRUE(renderer.draws_same(viewport, panel, {"overlay"}));
  EXPECT_NE(with_overlay.bytes, first.bytes);
  EXPECT_EQ(draw(renderer, target, viewport, clear, panel).bytes, first.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, UiRenderer,
    ::testing::Values(Case{"VulkanSrgb", gpu::BackendKind::Vulkan,
                           gpu::TextureFormat::BGRA8UnormSrgb},
                      Case{"VulkanUnorm", gpu::BackendKind::Vulkan, gpu::TextureFormat::BGRA8Unorm},
                      Case{"Gles", gpu::BackendKind::Dx11, gpu::TextureFormat::RGBA8Unorm}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace velmora
