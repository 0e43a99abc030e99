// The window and presentation under a virtual display with a compositor (run through
// scripts/launch.sh --xvfb): attributes, user events from other threads, and the desktop showing
// through a 0.25-alpha clear on both back ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/surface.hpp"
#include "platform/window/window.hpp"
#include "x11_probe.hpp"

namespace velmora::platform {
namespace {

std::unique_ptr<Window> open_window() {
  auto w = Window::create();
  EXPECT_TRUE(w) << (w ? "" : w.error());
  return w ? std::move(w.value()) : nullptr;
}

// Lets the window manager and compositor catch up.
void pump(Window& window, std::chrono::milliseconds for_how_long) {
  const auto end = std::chrono::steady_clock::now() + for_how_long;
  while (std::chrono::steady_clock::now() < end) {
    while (window.poll_event()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(Window, HasTheProgramsAttributes) {
  auto window = open_window();
  ASSERT_TRUE(window);
  pump(*window, std::chrono::milliseconds(300));
  EXPECT_STREQ(SDL_GetWindowTitle(window->sdl_window()), "Velmora");
  EXPECT_EQ(window->client_size(), (PhysicalSize{240, 120}));
  EXPECT_TRUE(window->has_argb_visual());
  EXPECT_TRUE(window->native().argb_visual);
  const Uint32 flags = SDL_GetWindowFlags(window->sdl_window());
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
  const auto state = net_wm_state(window->native());
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
  EXPECT_DOUBLE_EQ(window->scale_factor(), 1.0);  // the virtual display sets no Xft.dpi
}

TEST(Window, UserEventsFromOtherThreadsAllArrive) {
  auto window = open_window();
  ASSERT_TRUE(window);
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([proxy = window->create_proxy(), t] {
      for (int i = 0; i < kEach; ++i)
        ASSERT_TRUE(proxy.post(static_cast<uint8_t>(t)));
    });
  int counts[kThreads] = {};
  int received = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received < kThreads * kEach && std::chrono::steady_clock::now() < give_up) {
    auto event = window->wait_event(100);
    if (!event) continue;
    if (auto value = window->user_event(*event)) {
      ASSERT_LT(*value, kThreads);
      ++counts[*value];
      ++received;
    }
  }
  for (auto& t : posters)
    t.join();
  for (int c : counts)
    EXPECT_EQ(c, kEach);
}

TEST(Window, RedrawRequestsAreCoalescedUntilDelivered) {
  auto window = open_window();
  ASSERT_TRUE(window);
  pump(*window, std::chrono::milliseconds(100));
  for (int i = 0; i < 3; ++i)
    window->request_redraw();
  int redraws = 0;
  while (auto event = window->wait_event(100))
    redraws += window->is_redraw(*event);
  EXPECT_EQ(redraws, 1);
  window->request_redraw();
  while (auto event = window->wait_event(100))
    redraws += window->is_redraw(*event);
  EXPECT_EQ(redraws, 2);
}

TEST(Window, ClipboardAndCursor) {
  auto window = open_window();
  ASSERT_TRUE(window);
  window->set_clipboard_text("閾値 60");
  EXPECT_EQ(window->clipboard_text(), "閾値 60");
  for (CursorIcon icon : {CursorIcon::TextInput, CursorIcon::Hand, CursorIcon::ResizeNWSE,
                          CursorIcon::Hidden, CursorIcon::Arrow})
    window->set_cursor(icon);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// ---- presentation ----

struct PresentCase {
  const char* name;
  gpu::BackendKind kind;
  gpu::PresentPath path;
};

class Presentation : public ::testing::TestWithParam<PresentCase> {};

TEST_P(Presentation, DesktopShowsThroughAQuarterAlphaClear) {
  auto window = open_window();
  ASSERT_TRUE(window);
  auto instance = gpu::Instance::create({GetParam().kind});
  ASSERT_TRUE(instance) << instance.error();
  auto target = gpu::SurfaceTarget::create(instance.value(), window->native());
  ASSERT_TRUE(target) << target.error();
  auto adapter =
      instance.value().request_adapter({.compatible_surface = target.value().compatible_surface()});
  ASSERT_TRUE(adapter);
  auto format = target.value().preferred_format(*adapter);
  ASSERT_TRUE(format);
  EXPECT_EQ(target.value().path(), GetParam().path);
  EXPECT_TRUE(gpu::is_srgb(*format)) << static_cast<uint32_t>(*format);
  auto device = adapter->request_device();
  ASSERT_TRUE(device) << device.error();
  gpu::Queue queue = device.value().queue();
  const PhysicalSize size = window->client_size();
  target.value().configure(device.value(),
                           {.format = *format, .width = size.width, .height = size.height});

  auto frame = [&] {
    auto acquired = target.value().acquire();
    ASSERT_TRUE(acquired) << gpu::surface_error_name(acquired.error());
    gpu::CommandEncoder encoder = device.value().create_command_encoder();
    encoder.begin_render_pass({&acquired.value().view,
                               nullptr,
                               gpu::LoadOp::Clear,
                               gpu::StoreOp::Store,
                               {0.0, 0.0, 0.0, 0.25}});
    queue.submit(encoder.finish());
    ASSERT_TRUE(target.value().present());
  };
  for (int i = 0; i < 30; ++i) {
    frame();
    pump(*window, std::chrono::milliseconds(16));
  }
  if (const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR")) {
    const std::string command =
        std::string("import -window root ") + dir + "/present_" + GetParam().name + ".png";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // The checker (yellow 255,204,0 and grey 85,85,85) at 75 % under black at 25 %.
  const auto pixels =
      screen_under(window->native(), static_cast<int>(size.width), static_cast<int>(size.height));
  ASSERT_EQ(pixels.size(), size_t{size.width} * size.height);
  int yellow = 0, grey = 0, other = 0;
  for (const ScreenPixel& p : pixels) {
    auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    if (near(p.r, 191) && near(p.g, 153) && near(p.b, 0))
      ++yellow;
    else if (near(p.r, 64) && near(p.g, 64) && near(p.b, 64))
      ++grey;
    else
      ++other;
  }
  EXPECT_GT(yellow, static_cast<int>(pixels.size()) / 3);
  EXPECT_GT(grey, static_cast<int>(pixels.size()) / 3);
  EXPECT_EQ(other, 0) << "e.g. " << pixels[0].r << "," << pixels[0].g << "," << pixels[0].b;
  EXPECT_EQ(device.value().error_count(), 0u) << device.value().last_error();
}

INSTANTIATE_TEST_SUITE_P(
    , Presentation,
    ::testing::Values(PresentCase{"Vulkan", gpu::BackendKind::Vulkan, gpu::PresentPath::WindowCopy},
                      PresentCase{"Gles", gpu::BackendKind::Dx11, gpu::PresentPath::DawnSurface}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::platform
