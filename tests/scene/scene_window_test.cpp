// The scene in the program's window on each back end (run under a virtual display):
// construction, the start-up text, per-value updates, the resize rebuild and emptying the layer
// list.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "etw/syslog.hpp"
#include "platform/window/window.hpp"
#include "scene/scene.hpp"

namespace velmora {
namespace {

// One case per back end and sample count; start_up_words is put at the front of a regular
// expression, so it must hold no regex special characters.
struct WindowCase {
  const char* name;
  gpu::BackendKind backend;
  const char* start_up_words;  // the device and back-end lines of the start-up text
  uint32_t msaa;
};

class SceneWindowTest : public ::testing::TestWithParam<WindowCase> {
 protected:
  // Each ASSERT ends the test if the window or the scene cannot be created; upper is 100 so that a
  // zero interval later gets capped.
  void SetUp() override {
    auto window = platform::Window::create();
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(window.value());
    Settings values;
    values.chart = Chart::CpuBarPoly;
    values.msaa = GetParam().msaa;
    values.upper = 100.0;
    settings_ = make_settings_handle(values);
    auto init =
        Scene::create({GetParam().backend}, *window_, settings_, stats_, etw::make_sys_log());
    ASSERT_TRUE(init) << init.error();
    init_.emplace(std::move(init.value()));
  }

  Scene& scene() { return init_->scene; }

  std::unique_ptr<platform::Window> window_;
  SettingsHandle settings_;
  // Built before SetUp runs and passed to the scene, so the test reads what the scene recorded.
  FrameStatsHandle stats_ = make_frame_stats();
  std::optional<SceneInit> init_;
};

TEST_P(SceneWindowTest, BuildsForTheWindowWithAThreeLineStartUpText) {
  // The whole log must match: the two given lines, then a third ending in a millisecond count in
  // parentheses.
  EXPECT_TRUE(std::regex_match(init_->init_log, std::regex(std::string(GetParam().start_up_words) +
                                                           "\ndawn: 初期化しました\\([0-9]+ms\\)")))
      << init_->init_log;
  EXPECT_EQ(scene().config.width, 240u);
  EXPECT_EQ(scene().config.height, 120u);
  EXPECT_EQ(scene().config.format, scene().format);
  EXPECT_EQ(scene().sample_count, GetParam().msaa);
  // A multisample view exists for one sample as well as for four.
  EXPECT_TRUE(scene().msaa_view);
  // Two layers are built for this chart, the frame last.
  ASSERT_EQ(scene().layers.size(), 2u);
  EXPECT_EQ(scene().layers.back().kind_name(), "Frame");
}

TEST_P(SceneWindowTest, SamplesReachTheStatisticsBeforeAndAfterClearingLayers) {
  // 200,000 gives 50 and 0 is capped at 100; after clearing, 400,000 still adds 25, so recording
  // does not depend on the layers.
  scene().on_sample(10'000'000.0 / 50.0);
  scene().on_sample(0.0);  // capped at the upper threshold
  scene().clear_layers();
  EXPECT_TRUE(scene().layers.empty());
  scene().on_sample(10'000'000.0 / 25.0);
  gpu::CommandEncoder encoder = scene().device.create_command_encoder();
  scene().on_frame(encoder);
  scene().queue.submit(encoder.finish());

  EXPECT_EQ(stats_->value.window, (std::vector<double>{50.0, 100.0, 25.0}));
  EXPECT_EQ(stats_->value.max, 100.0);
  EXPECT_EQ(stats_->value.min, 25.0);
}

TEST_P(SceneWindowTest, ResizeReconfiguresAndDrawsAtTheNewSize) {
  scene().resize(320, 200);
  EXPECT_EQ(scene().config.width, 320u);
  EXPECT_EQ(scene().config.height, 200u);
  auto frame = scene().surface.acquire();
  ASSERT_TRUE(frame);
  gpu::CommandEncoder encoder = scene().device.create_command_encoder();
  {
    // The freshly acquired surface frame is drawn into with a translucent black clear, checking
    // that the rebuilt targets fit the new size.
    gpu::RenderPass pass = encoder.begin_render_pass(
        scene().color_attachment(frame.value().view, {0.0, 0.0, 0.0, 0.25}));
    scene().draw_layers(pass);
    pass.end();
  }
  scene().queue.submit(encoder.finish());
  // Waits for the submitted work before reading the error count, so errors from it are counted.
  scene().device.wait_idle();
  EXPECT_EQ(scene().device.error_count(), 0u) << scene().device.last_error();
}

constexpr const char* kVulkanWords = "device: Cpu\nbackend API: Vulkan";
constexpr const char* kGlesWords = "device: Other\nbackend API: Dx11";

INSTANTIATE_TEST_SUITE_P(
    , SceneWindowTest,
    ::testing::Values(WindowCase{"Vulkan_Samples1", gpu::BackendKind::Vulkan, kVulkanWords, 1},
                      WindowCase{"Vulkan_Samples4", gpu::BackendKind::Vulkan, kVulkanWords, 4},
                      WindowCase{"Gles_Samples1", gpu::BackendKind::Dx11, kGlesWords, 1},
                      WindowCase{"Gles_Samples4", gpu::BackendKind::Dx11, kGlesWords, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
