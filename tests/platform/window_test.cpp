// The window and presentation under a virtual display with a compositor (run through
// scripts/launch.sh --xvfb, on Windows under Wine there): attributes, user events from other
// threads, the desktop showing through a 0.25-alpha clear, and a translucent rectangle composited
// as drawn, on each back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/surface.hpp"
#include "platform/window/window.hpp"
#include "screen_probe.hpp"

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
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
#ifdef _WIN32
  // A layered window shows only the pixels it is given: it has no frame, and its edges move and
  // resize it.
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(is_layered(window->native()));
  EXPECT_TRUE(is_per_monitor_dpi_aware());
  EXPECT_EQ(edge_at(window->native(), 120, 2), "move");
  EXPECT_EQ(edge_at(window->native(), 238, 118), "resize");
  EXPECT_EQ(edge_at(window->native(), 120, 60), "client");
  // The system resizes it by those edges through a sizing frame, of which nothing shows: all of
  // the window is client area. No maximize box: a double click on the top edge does nothing.
  const Frame frame = frame_of(window->native());
  EXPECT_TRUE(frame.sizing);
  EXPECT_FALSE(frame.maximize_box);
  EXPECT_EQ(frame.window_width, 240);
  EXPECT_EQ(frame.window_height, 120);
  EXPECT_EQ(frame.client_width, 240);
  EXPECT_EQ(frame.client_height, 120);
#else
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
#endif
#ifdef _WIN32
  // Under Wine a layered window gets an X window of its own once it is shown, and its on-top
  // state settles through the window manager a moment later: waited for while events are pumped.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!is_always_on_top(window->native()) && std::chrono::steady_clock::now() < give_up)
    pump(*window, std::chrono::milliseconds(50));
#endif
  EXPECT_TRUE(is_always_on_top(window->native()));
  EXPECT_DOUBLE_EQ(window->scale_factor(), 1.0);  // the virtual display runs at 96 dpi
}

#ifdef _WIN32
// Moved to a monitor of another DPI, the window takes the size the system suggests there, which
// keeps its size in logical pixels.
TEST(Window, TakesTheSuggestedSizeOnAnotherMonitorsDpi) {
  auto window = open_window();
  ASSERT_TRUE(window);
  pump(*window, std::chrono::milliseconds(100));
  EXPECT_TRUE(move_to_dpi(window->native(), 144, 360, 180));
  pump(*window, std::chrono::milliseconds(100));
  EXPECT_EQ(window->client_size(), (PhysicalSize{360, 180}));
  EXPECT_TRUE(move_to_dpi(window->native(), 96, 240, 120));
  pump(*window, std::chrono::milliseconds(100));
  EXPECT_EQ(window->client_size(), (PhysicalSize{240, 120}));
}
#endif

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

#ifndef _WIN32
// The server deletes the root window's properties as it shuts down: a window that followed them
// would be told of it just as its connection ends (the window library then reads the property's
// name from the dead connection and crashes on the name it did not get).
TEST(Window, DoesNotFollowTheRootWindowsProperties) {
  auto window = open_window();
  ASSERT_TRUE(window);
  EXPECT_FALSE(follows_root_properties(window->native()));
}
#endif

// A wait for the next event ends when another thread posts one, though nothing else happens on
// the display.
TEST(Window, AnEventPostedFromAnotherThreadEndsAWait) {
  auto window = open_window();
  ASSERT_TRUE(window);
  pump(*window, std::chrono::milliseconds(300));  // what the window manager had to say has come
  std::thread poster([proxy = window->create_proxy()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the wait has begun by then
    EXPECT_TRUE(proxy.post(7));
  });
  // Long enough never to end on a loaded machine: a wait that did ends for its time alone.
  constexpr auto kWait = std::chrono::seconds(20);
  std::optional<uint8_t> value;
  const auto began = std::chrono::steady_clock::now();
  while (!value) {
    auto event = window->wait_event(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kWait).count()));
    if (!event) break;
    value = window->user_event(*event);
  }
  const auto waited = std::chrono::steady_clock::now() - began;
  poster.join();
  EXPECT_EQ(value, std::optional<uint8_t>(7));
  EXPECT_LT(waited, kWait) << "the wait ended for its time, not for the posted event";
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

// A window with a surface target configured for one back end's preferred (sRGB) format.
struct Presenting {
  std::unique_ptr<Window> window;
  gpu::Instance instance;
  std::optional<gpu::SurfaceTarget> target;
  gpu::Device device;
  gpu::Queue queue;
  gpu::TextureFormat format = gpu::TextureFormat::Undefined;
  PhysicalSize size;

  // Renders through `draw` (given the frame's view) and presents, 30 times, letting the
  // compositor catch up in between.
  template <class Draw>
  void show(Draw&& draw) {
    for (int i = 0; i < 30; ++i) {
      auto acquired = target->acquire();
      ASSERT_TRUE(acquired) << gpu::surface_error_name(acquired.error());
      gpu::CommandEncoder encoder = device.create_command_encoder();
      draw(encoder, acquired.value().view);
      queue.submit(encoder.finish());
      ASSERT_TRUE(target->present());
      pump(*window, std::chrono::milliseconds(16));
    }
  }
  std::vector<ScreenPixel> screen() const {
    return screen_under(window->native(), static_cast<int>(size.width),
                        static_cast<int>(size.height));
  }
  // The screen under the window once `settled` holds for it, else as it is after ten seconds:
  // the window manager and the compositor show a presented frame a moment later, and under load
  // that moment is long.
  template <class Settled>
  std::vector<ScreenPixel> screen_once(Settled&& settled) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto pixels = screen();
    while (!settled(pixels) && std::chrono::steady_clock::now() < give_up) {
      pump(*window, std::chrono::milliseconds(50));
      pixels = screen();
    }
    return pixels;
  }
  void screenshot(const std::string& name) const {
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    if (!dir) return;
#ifdef _WIN32
    // The screen under the window as a binary PPM file: no X tools from inside Wine.
    const auto pixels = screen();
    std::FILE* file = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
    ASSERT_TRUE(file);
    std::fprintf(file, "P6\n%u %u\n255\n", size.width, size.height);
    for (const ScreenPixel& p : pixels) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(p.r),
                                    static_cast<unsigned char>(p.g),
                                    static_cast<unsigned char>(p.b)};
      std::fwrite(rgb, 1, 3, file);
    }
    EXPECT_EQ(std::fclose(file), 0);
#else
    // The composited screen from the virtual display's framebuffer file (asks nothing of the X
    // server, which the window's process is using).
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display);
    const std::string command =
        std::string(VELMORA_XENV_SH) + " shot " + display + " " + dir + "/" + name + ".png";
    EXPECT_EQ(std::system(command.c_str()), 0);
#endif
  }
};

void open_presenting(gpu::BackendKind kind, gpu::PresentPath path, Presenting& p) {
  p.window = open_window();
  ASSERT_TRUE(p.window);
  auto instance = gpu::Instance::create({kind});
  ASSERT_TRUE(instance) << instance.error();
  p.instance = std::move(instance.value());
  auto target = gpu::SurfaceTarget::create(p.instance, p.window->native());
  ASSERT_TRUE(target) << target.error();
  p.target.emplace(std::move(target.value()));
  auto adapter = p.instance.request_adapter({.compatible_surface = p.target->compatible_surface()});
  ASSERT_TRUE(adapter);
  auto format = p.target->preferred_format(*adapter);
  ASSERT_TRUE(format);
  EXPECT_EQ(p.target->path(), path);
  EXPECT_TRUE(gpu::is_srgb(*format)) << static_cast<uint32_t>(*format);
  p.format = *format;
  auto device = adapter->request_device();
  ASSERT_TRUE(device) << device.error();
  p.device = std::move(device.value());
  p.queue = p.device.queue();
  p.size = p.window->client_size();
  p.target->configure(p.device,
                      {.format = p.format, .width = p.size.width, .height = p.size.height});
}

bool near(int a, int b) {
  return std::abs(a - b) <= 3;
}
bool near(const ScreenPixel& p, int r, int g, int b) {
  return near(p.r, r) && near(p.g, g) && near(p.b, b);
}

// OpenGL ES stands in for Direct3D 11 on Linux and presents through the library's surface; on
// Windows every back end presents into the layered window.
#ifdef _WIN32
constexpr gpu::PresentPath kDx11Path = gpu::PresentPath::WindowCopy;
#else
constexpr gpu::PresentPath kDx11Path = gpu::PresentPath::DawnSurface;
#endif

struct PresentCase {
  const char* name;
  gpu::BackendKind kind;
  gpu::PresentPath path;
};

class Presentation : public ::testing::TestWithParam<PresentCase> {};

// The checker (yellow 255,204,0 and grey 85,85,85) at 75 % under black at 25 %.
struct CheckerCount {
  int yellow = 0, grey = 0, other = 0;
  bool seen(size_t pixels) const {
    return other == 0 && yellow > static_cast<int>(pixels) / 3 &&
           grey > static_cast<int>(pixels) / 3;
  }
};
CheckerCount count_checker_through_quarter_black(const std::vector<ScreenPixel>& pixels) {
  CheckerCount count;
  for (const ScreenPixel& px : pixels) {
    if (near(px, 191, 153, 0))
      ++count.yellow;
    else if (near(px, 64, 64, 64))
      ++count.grey;
    else
      ++count.other;
  }
  return count;
}
void expect_checker_through_quarter_black(const Presenting& p) {
  const auto pixels = p.screen_once([](const std::vector<ScreenPixel>& shown) {
    return count_checker_through_quarter_black(shown).seen(shown.size());
  });
  ASSERT_EQ(pixels.size(), size_t{p.size.width} * p.size.height);
  const CheckerCount count = count_checker_through_quarter_black(pixels);
  EXPECT_GT(count.yellow, static_cast<int>(pixels.size()) / 3);
  EXPECT_GT(count.grey, static_cast<int>(pixels.size()) / 3);
  EXPECT_EQ(count.other, 0) << "e.g. " << pixels[0].r << "," << pixels[0].g << "," << pixels[0].b;
}

void clear_to_quarter_black(gpu::CommandEncoder& encoder, const gpu::TextureView& view) {
  encoder.begin_render_pass(
      {&view, nullptr, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0.0, 0.0, 0.0, 0.25}});
}

TEST_P(Presentation, DesktopShowsThroughAQuarterAlphaClear) {
  Presenting p;
  ASSERT_NO_FATAL_FAILURE(open_presenting(GetParam().kind, GetParam().path, p));
  ASSERT_NO_FATAL_FAILURE(p.show(clear_to_quarter_black));
  p.screenshot(std::string("present_") + GetParam().name);
  expect_checker_through_quarter_black(p);
  EXPECT_EQ(p.device.error_count(), 0u) << p.device.last_error();
}

// The ARGB window's frame texture lives from one configure to the next: a frame drawn once is
// shown again by later frames that draw nothing.
TEST_P(Presentation, AKeptFrameShowsWhatWasDrawnIntoItBefore) {
  Presenting p;
  ASSERT_NO_FATAL_FAILURE(open_presenting(GetParam().kind, GetParam().path, p));
  ASSERT_TRUE(p.window->native().argb_visual);
  for (int i = 0; i < 30; ++i) {
    auto acquired = p.target->acquire();
    ASSERT_TRUE(acquired) << gpu::surface_error_name(acquired.error());
    EXPECT_EQ(acquired.value().kept, i > 0) << "frame " << i;
    gpu::CommandEncoder encoder = p.device.create_command_encoder();
    if (i == 0) clear_to_quarter_black(encoder, acquired.value().view);
    p.target->record_present(encoder);
    p.queue.submit(encoder.finish());
    ASSERT_TRUE(p.target->present());
    pump(*p.window, std::chrono::milliseconds(16));
  }
  expect_checker_through_quarter_black(p);

  p.target->configure(p.device,
                      {.format = p.format, .width = p.size.width, .height = p.size.height});
  auto acquired = p.target->acquire();
  ASSERT_TRUE(acquired);
  EXPECT_FALSE(acquired.value().kept) << "a configure makes the texture anew";
  EXPECT_EQ(p.device.error_count(), 0u) << p.device.last_error();
}

INSTANTIATE_TEST_SUITE_P(, Presentation,
                         ::testing::Values(PresentCase{"Vulkan", gpu::BackendKind::Vulkan,
                                                       gpu::PresentPath::WindowCopy},
                                           PresentCase{"Gles", gpu::BackendKind::Dx11, kDx11Path}),
                         [](const auto& info) { return std::string(info.param.name); });

// A translucent grey rectangle over the middle two thirds of the window, drawn the way the graph
// layers draw (replace blending), with or without multisampling.
struct RectangleCase {
  const char* name;
  gpu::BackendKind kind;
  gpu::PresentPath path;
  uint32_t samples;
};

class TranslucentRectangle : public ::testing::TestWithParam<RectangleCase> {};

constexpr const char* kRectangle = R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  var corners = array<vec2f, 6>(vec2f(-1.0, -1.0), vec2f(1.0, -1.0), vec2f(-1.0, 1.0),
                                vec2f(-1.0, 1.0), vec2f(1.0, -1.0), vec2f(1.0, 1.0));
  return vec4f(corners[i] * (2.0 / 3.0), 0.0, 1.0);
}
@fragment fn fs_main() -> @location(0) vec4f { return vec4f(0.5, 0.5, 0.5, 0.5); }
)";

double srgb_encode(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

TEST_P(TranslucentRectangle, ReachesTheScreenComposited) {
  Presenting p;
  ASSERT_NO_FATAL_FAILURE(open_presenting(GetParam().kind, GetParam().path, p));
  ASSERT_EQ(p.size, (PhysicalSize{240, 120}));  // the rectangle's edges fall between pixels
  const uint32_t samples = GetParam().samples;

  // The desktop under the window, seen through a fully transparent frame.
  ASSERT_NO_FATAL_FAILURE(p.show([](gpu::CommandEncoder& encoder, const gpu::TextureView& view) {
    encoder.begin_render_pass({&view, nullptr, gpu::LoadOp::Clear, gpu::StoreOp::Store});
  }));
  auto is_desktop = [](const ScreenPixel& d) {
    return near(d, 255, 204, 0) || near(d, 85, 85, 85);
  };
  const auto desktop = p.screen_once([&](const std::vector<ScreenPixel>& shown) {
    return std::all_of(shown.begin(), shown.end(), is_desktop);
  });
  ASSERT_EQ(desktop.size(), size_t{p.size.width} * p.size.height);
  for (const ScreenPixel& d : desktop)
    ASSERT_TRUE(is_desktop(d)) << d.r << "," << d.g << "," << d.b;

  gpu::ShaderModule module = p.device.create_shader_module(kRectangle, "rectangle");
  gpu::RenderPipelineDesc desc;
  desc.module = &module;
  desc.sample_count = samples;
  desc.targets = {{.format = p.format, .blend = gpu::BlendState::replace()}};
  gpu::RenderPipeline pipeline = p.device.create_render_pipeline(desc);
  gpu::Texture msaa;
  gpu::TextureView msaa_view;
  if (samples > 1) {
    msaa = p.device.create_texture({"rectangle msaa", p.size.width, p.size.height, p.format,
                                    gpu::texture_usage::RenderAttachment, samples});
    msaa_view = msaa.create_view();
  }
  ASSERT_NO_FATAL_FAILURE(p.show([&](gpu::CommandEncoder& encoder, const gpu::TextureView& view) {
    gpu::RenderPass pass = encoder.begin_render_pass(
        samples > 1 ? gpu::ColorAttachment{&msaa_view, &view} : gpu::ColorAttachment{&view});
    pass.set_pipeline(pipeline);
    pass.draw(6);
  }));
  p.screenshot(std::string("rectangle_") + GetParam().name);

  // The target stores the rectangle's colour sRGB-encoded; the compositor adds the premultiplied
  // stored colour to the desktop behind at (1 - alpha), byte by byte.
  constexpr double kAlpha = 0.5;
  const double stored = 255.0 * srgb_encode(0.5);
  auto over = [&](int desktop_byte) {
    return static_cast<int>(std::lround(stored * kAlpha + desktop_byte * (1.0 - kAlpha)));
  };
  int wrong = 0;
  std::string first_wrong;
  std::optional<ScreenPixel> over_yellow, over_grey;
  auto compare = [&](const std::vector<ScreenPixel>& shown) {
    wrong = 0;
    for (uint32_t y = 0; y < p.size.height; ++y)
      for (uint32_t x = 0; x < p.size.width; ++x) {
        const size_t i = size_t{y} * p.size.width + x;
        const ScreenPixel& d = desktop[i];
        const bool inside = x >= 40 && x < 200 && y >= 20 && y < 100;
        const ScreenPixel want = inside ? ScreenPixel{over(d.r), over(d.g), over(d.b)} : d;
        const ScreenPixel& got = shown[i];
        if (inside) (d.r == 255 ? over_yellow : over_grey) = got;
        if (near(got, want.r, want.g, want.b)) continue;
        if (wrong++ == 0)
          first_wrong = "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                        std::to_string(got.r) + "," + std::to_string(got.g) + "," +
                        std::to_string(got.b) + " instead of " + std::to_string(want.r) + "," +
                        std::to_string(want.g) + "," + std::to_string(want.b);
      }
    return wrong == 0;
  };
  const auto shown = p.screen_once([&](const std::vector<ScreenPixel>& now) {
    return now.size() == desktop.size() && compare(now);
  });
  ASSERT_EQ(shown.size(), desktop.size());
  compare(shown);
  EXPECT_EQ(wrong, 0) << first_wrong;
  ASSERT_TRUE(over_yellow && over_grey);
  std::printf("rectangle over yellow: %d,%d,%d (expected %d,%d,%d); over grey: %d,%d,%d (%d)\n",
              over_yellow->r, over_yellow->g, over_yellow->b, over(255), over(204), over(0),
              over_grey->r, over_grey->g, over_grey->b, over(85));
  EXPECT_EQ(p.device.error_count(), 0u) << p.device.last_error();
}

INSTANTIATE_TEST_SUITE_P(
    , TranslucentRectangle,
    ::testing::Values(
        RectangleCase{"Vulkan1Sample", gpu::BackendKind::Vulkan, gpu::PresentPath::WindowCopy, 1},
        RectangleCase{"Vulkan4Samples", gpu::BackendKind::Vulkan, gpu::PresentPath::WindowCopy, 4},
        RectangleCase{"Gles1Sample", gpu::BackendKind::Dx11, kDx11Path, 1},
        RectangleCase{"Gles4Samples", gpu::BackendKind::Dx11, kDx11Path, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::platform
