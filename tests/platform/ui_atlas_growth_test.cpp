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

// The Main page's values: characters baked from the start.
struct Values {
  using Message = int;
  ui::Command update(Message) { return ui::Command::none(); }
  ui::Element<Message> view() {
    return ui::Column<Message>()
        .push(ui::Text("60.00").size(40).color(ui::Color::white()))
        .push(ui::Text("Min 59.98").size(20).color(ui::Color::white()));
  }
};

// A program name whose kanji no other test here shows (the registry of texts is process-wide).
struct NewName {
  using Message = int;
  ui::Command update(Message) { return ui::Command::none(); }
  ui::Element<Message> view() { return ui::Text("8080 麒麟鳳凰.exe").size(20); }
};

using Case = testing_support::GpuCase;

class UiAtlasGrowth : public testing_support::UiGpuTest {
 protected:
  // The lines drawn by `renderer` over black, read back.
  gpu::Pixels render(ui::Renderer& renderer) {
    ui::Debug debug;
    ui::ProgramState<Lines> state(Lines{}, viewport.logical_size(), {-1, -1}, renderer, debug);
    return draw(renderer, state.primitive());
  }
  gpu::Pixels draw(ui::Renderer& renderer, const ui::Primitive& primitive) {
    const auto target = gpu::OffscreenTarget::create(gpu_->device, 320, 100, GetParam().format);
    return UiGpuTest::draw(renderer, target, viewport, {0.0, 0.0, 0.0, 1.0}, primitive);
  }

  const ui::Viewport viewport{320, 100, 1.0};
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

// The atlas rebuilt for new characters is a change of the frame: the triangles of a frame drawn
// before it, drawn again, sample glyphs that have moved, so the renderer does not call that draw
// the same as the last one, which the window would otherwise present again as it is.
TEST_P(UiAtlasGrowth, ADrawAfterTheAtlasGrewIsNotTheSameAsTheOneBefore) {
  ui::Renderer renderer(gpu_->device, GetParam().format);
  ui::Debug debug;
  ui::ProgramState<Values> values(Values{}, viewport.logical_size(), {-1, -1}, renderer, debug);
  const ui::Primitive before = values.primitive();
  const gpu::Pixels first = draw(renderer, before);
  ASSERT_TRUE(renderer.draws_same(viewport, before, {}));

  const std::uint64_t generation = renderer.context().atlas_generation();
  ui::ProgramState<NewName> name(NewName{}, viewport.logical_size(), {-1, -1}, renderer, debug);
  ASSERT_EQ(renderer.context().atlas_generation(), generation + 1);
  EXPECT_FALSE(renderer.draws_same(viewport, before, {}));
  const gpu::Pixels again = draw(renderer, before);
  EXPECT_GT(differing(first, again), 0);  // not the frame the window holds
  EXPECT_TRUE(renderer.draws_same(viewport, before, {}));
}

INSTANTIATE_TEST_SUITE_P(
    Backends, UiAtlasGrowth,
    ::testing::Values(Case{"Vulkan", gpu::BackendKind::Vulkan, gpu::TextureFormat::BGRA8Unorm},
                      Case{"Gles", gpu::BackendKind::Dx11, gpu::TextureFormat::RGBA8Unorm}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace velmora
