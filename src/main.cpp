// Velmora: start-up. Builds every shared record once, opens the window, brings up the scene and
// the control panel, starts the service threads and the capture, then runs the event loop.

#include <spdlog/cfg/env.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/clock.hpp"
#include "app/close/outside_close.hpp"
#include "app/console.hpp"
#include "app/loop/event_loop.hpp"
#include "app/loop/frame_colors.hpp"
#include "app/startup/capture_start.hpp"
#include "app/startup/own_console.hpp"
#include "app/startup/session_guid.hpp"
#include "app/threads/query_ft.hpp"
#include "app/threads/send_back.hpp"
#include "app/threads/timer.hpp"
#include "controls/pages/glyphs.hpp"
#include "etw/trace_state.hpp"
#include "settings/io_toml.hpp"

namespace velmora {
namespace {

constexpr const char* kSessionName = "CurrentSession";

// Ends the process at once: threads already started end with it, nothing is stopped or joined.
[[noreturn]] void exit_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// A close from outside the window, taken as the window's own from the event loop's start on.
std::optional<OutsideCloseWatch> g_outside_close;

// A failed start-up: its line, read before a console of the program's own closes.
[[noreturn]] void fail_start(const std::string& text, int status) {
  print_error_line(text);
  wait_for_key_on_own_console();
  exit_now(status);
}

[[noreturn]] void stop_program(const std::string& text) {
  fail_start(text, EXIT_FAILURE);
}

[[noreturn]] void error_exit(const etw::EtwError& error) {
  fail_start("Error: " + etw::display(error), 1);
}

PostEvent poster(const platform::EventProxy& proxy) {
  return [proxy](LoopEvent event) { return proxy.post(static_cast<uint8_t>(event)); };
}

void run() {
  hold_close_signals();  // before any thread starts
  SDL_SetMainReady();
  prepare_console();
  spdlog::cfg::load_env_levels();

  etw::SysLog sys_log = etw::make_sys_log();
  Settings settings = load_settings(sys_log);
  const etw::Provider provider = settings.provider;
  const int64_t start_time = unix_time_us().value_or(0);
  etw::SharedStateHandle shared = etw::make_shared_state(sys_log, start_time);

  const auto t0 = std::chrono::steady_clock::now();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals keep their usual effect
  auto created = platform::Window::create();
  if (!created) stop_program("window: " + created.error());
  std::shared_ptr<platform::Window> window = std::move(created.value());
  const auto window_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  etw::log_line(*sys_log, "window: 初期化しました(" + std::to_string(window_ms.count()) + "ms)");

  const platform::PhysicalSize client = window->client_size();
  ui::Viewport viewport(client.width, client.height, window->scale_factor());

  ui::Clipboard clipboard = ui::Clipboard::connect(*window);
  gpu::StagingBelt staging_belt(gpu::StagingBelt::kDefaultChunkSize);
  LocalPool local_pool;
  auto [message_sender, message_receiver] = make_channel<Message>();

  const gpu::BackendSet backends = backend_set(settings.api);
  SettingsHandle settings_handle = make_settings_handle(std::move(settings));
  FrameStatsHandle stats = make_frame_stats();

  auto scene_init = Scene::create(backends, *window, settings_handle, stats, sys_log);
  if (!scene_init) stop_program(scene_init.error());
  Controls controls = Controls::create(message_sender, shared, settings_handle, stats);
  etw::log_line(*sys_log, scene_init.value().init_log);

  ui::Debug debug;
  register_page_glyphs();
  auto renderer = std::make_unique<ui::Renderer>(scene_init.value().scene.device,
                                                 scene_init.value().scene.format, ui::Settings{});

  const double scale = viewport.scale_factor();
  const ui::Point cursor{static_cast<float>(-1.0 / scale), static_cast<float>(-1.0 / scale)};
  auto program_state = std::make_shared<LockedProgramState>(
      std::move(controls), viewport.logical_size(), cursor, *renderer, debug);

  ThreadHandle send_back = ThreadHandle::spawn(
      "send_back", [post = poster(window->create_proxy()),
                    rx = std::make_shared<Receiver<Message>>(std::move(message_receiver)),
                    program_state]() mutable {
        send_back_loop(std::move(post), std::move(*rx), std::move(program_state));
      });
  StopFlag stop_flag = make_stop_flag();
  ThreadHandle timer =
      ThreadHandle::spawn("timer", [post = poster(window->create_proxy()), stop_flag]() mutable {
        timer_loop(std::move(post), std::move(stop_flag));
      });

  if (auto problem = etw::sys::trace_state_problem()) fail_start("Error: " + *problem, 1);
  auto session = std::make_unique<etw::TraceSession>(kSessionName, sys_log);
  auto logger = std::make_unique<etw::TraceLogger>(sys_log);
  FpsQueue fps_queue = make_fps_queue();
  std::optional<ThreadHandle> query_ft;
  auto proc_trace = start_capture(*session, *logger, new_session_guid(), provider, shared, [&] {
    query_ft.emplace(ThreadHandle::spawn("query_ft", [shared, program_state, fps_queue,
                                                      stop_flag]() mutable {
      auto send_frame_time = [program_state](double interval) {
        std::lock_guard lock(program_state->mutex);
        program_state->value.queue_message(msg::FrameTime{interval});
      };
      query_ft_loop(std::move(shared), std::move(fps_queue), std::move(stop_flag), send_frame_time);
    }));
  });
  if (!proc_trace) error_exit(proc_trace.error());

  Services services{shared,
                    fps_queue,
                    sys_log,
                    stop_flag,
                    std::move(message_sender),
                    {std::move(timer), std::move(send_back), std::move(*query_ft)},
                    std::move(session),
                    std::move(logger),
                    std::move(proc_trace.value()),
                    provider};

  auto state = std::make_unique<EventLoopState>(EventLoopState{
      viewport, std::move(window), std::move(scene_init.value().scene), std::move(renderer),
      std::move(clipboard), std::move(debug), std::move(staging_belt), std::move(local_pool),
      std::move(services), std::move(program_state)});
  g_outside_close.emplace(
      [window_id = state->window_handle->id()] { post_close_request(window_id); });
  run_event_loop(*state);

  // Without the shutdown (the surface ran out of memory) nothing is joined or saved.
  if (!state->shut_down) exit_now(0);
  // The display has gone: the control panel's end still waits for a running recording's result
  // file; the rest is left to the exit, since its teardown would talk to the display.
  if (state->display_lost) {
    state->program_state.reset();
    exit_now(EXIT_FAILURE);
  }
  state.reset();
  g_outside_close.reset();
}

}  // namespace
}  // namespace velmora

int main() {
  velmora::run();
  return 0;
}
