// Texts whose characters the font atlas lacked when the renderer was made, drawn on a software
// GPU: the atlas grows by them before they are drawn, the renderer writes it again, and the
// frame shows them as the same texts drawn through an atlas baked with their characters from the
// start. A program of its own: the second renderer's atlas takes them from the process-wide
// registry of shown texts, which the first one must not see.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/font.hpp"
#include "platform/ui/program.hpp"
#include "ui_gpu_fixture.hpp"

namespace velmora {
namespace {

// Program names and a system error text as the Config and SysLog pages show them.
const std::vector<std::string> kLines{"2377 原神.exe", "4242 Игра.exe",
                                      "アクセスが拒否されました。", "原神.exeを測定します"};

struct Lines {
  using Message = int;
  ui::Command update(Message) { return ui::Command::none(); }
  ui::Element<Message> view() {
    ui::Column<Message> column;
    for (const std::string& line : kLines)
      column.push(ui::Text(line).size(20).color(ui::Color::white()));
    return column;
  }
};

using Case = testing_support::GpuCase;

class UiAtlasGrowth : public testing_support::UiGpuTest {
 protected:
  // The lines drawn by `renderer` over black, read back.
  gpu::Pixels render(ui::Renderer& renderer) {
    const ui::Viewport viewport(320, 100, 1.0);
    ui::Debug debug;
    ui::ProgramState<Lines> state(Lines{}, viewport.logical_size(), {-1, -1}, renderer, debug);
    const auto target = gpu::OffscreenTarget::create(gpu_->device, 320, 100, GetParam().format);
    return draw(renderer, target, viewport, {0.0, 0.0, 0.0, 1.0}, state.primitive());
  }
};

// Pixels whose colour differs by more than rounding between two frames of the same size.
int differing(const gpu::Pixels& a, const gpu::Pixels& b) {
  int count = 0;
  for (std::uint32_t y = 0; y < a.height; ++y) {
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const auto p = a.rgba(x, y);
      const auto q = b.rgba(x, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(p[c] - q[c]) > 2) {
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

int lit(const gpu::Pixels& pixels) {
  int count = 0;
  for (std::uint32_t y = 0; y < pixels.height; ++y) {
    for (std::uint32_t x = 0; x < pixels.width; ++x)
      count += pixels.rgba(x, y)[0] > 128 ? 1 : 0;
  }
  return count;
}

}  // namespace

TEST_P(UiAtlasGrowth, TextsDrawEveryCharacterAsAnAtlasBakedWithThemFromTheStartDoes) {
  ui::Renderer grown(gpu_->device, GetParam().format);
  ASSERT_FALSE(grown.context().has_glyph(U'原'));
  ASSERT_FALSE(grown.context().has_glyph(U'拒'));
  const gpu::Pixels drawn = render(grown);
  EXPECT_TRUE(grown.context().has_glyph(U'原'));

  for (const std::string& line : kLines)
    ui::add_glyphs(line);
  ui::Renderer from_start(gpu_->device, GetParam().format);
  const std::uint64_t generation = from_start.context().atlas_generation();
  const gpu::Pixels expected = render(from_start);
  EXPECT_EQ(from_start.context().atlas_generation(), generation);  // it had them all

  ASSERT_EQ(drawn.width, expected.width);
  EXPECT_GT(lit(expected), 500);
  EXPECT_EQ(differing(drawn, expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, UiAtlasGrowth,
    ::testing::Values(Case{"Vulkan", gpu::BackendKind::Vulkan, gpu::TextureFormat::BGRA8Unorm},
                      Case{"Gles", gpu::BackendKind::Dx11, gpu::TextureFormat::RGBA8Unorm}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace velmora
