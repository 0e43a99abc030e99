/*
 * Dispatches window events, the program's own loop events, an end-of-batch step and redraws to the
 * handlers below, which all share one EventLoopState. run_event_loop waits for an event, drains
 * every queued one, then runs the end-of-batch update and at most one redraw. GPU work recorded on
 * a tick waits in tick_work until a redraw submits it with the frame or flushes it alone. The
 * program state is read and changed only under its mutex.
 */
#include "app/loop/event_loop.hpp"

#include <mutex>
#include <string>

#include "app/close/shutdown.hpp"
#include "app/console.hpp"
#include "app/loop/frame_colors.hpp"
#include "app/loop/provider_switch.hpp"

namespace velmora {

namespace {

// Turns physical pixels into logical ones; at scale 2.0, a cursor at 300 becomes 150.
float logical(double physical, double scale) {
  return static_cast<float>(physical / scale);
}

void on_window_event(EventLoopState& s, const SDL_Event& event, ControlFlow& flow) {
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        const platform::PhysicalSize size = s.window_handle->client_size();
        s.viewport = ui::Viewport(size.width, size.height, s.window_handle->scale_factor());
        print_line("size: PhysicalSize { width: " + std::to_string(size.width) +
                   ", height: " + std::to_string(size.height) + " }");
        s.resized = true;
        break;
      }
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
        s.redraw_requested = true;
        break;
      case SDL_WINDOWEVENT_CLOSE:
        // Pending tick work reaches the queue before the shutdown tears down the capture and the
        // layers.
        s.tick_work.flush(s.scene.queue);
        shutdown(s.services, flow, [&s] { s.scene.clear_layers(); });
        s.shut_down = true;
        break;
      default:
        break;
    }
  } else if (event.type == SDL_MOUSEMOTION) {
    s.cursor_position = {static_cast<double>(event.motion.x), static_cast<double>(event.motion.y)};
  }
  // Updated for every event type, before conversion, so the converted event carries the modifiers
  // held at that moment.
  if (auto modifiers = ui::modifiers_of(event)) s.modifiers = *modifiers;

  auto converted = ui::convert_event(event, s.window_handle->scale_factor(), s.modifiers);
  if (!converted) return;
  {
    std::lock_guard lock(s.program_state->mutex);
    s.program_state->value.queue_event(*converted);
  }
  std::lock_guard lock(s.program_state->mutex);
  s.program_state->value.queue_message(msg::EventOccurred{std::move(*converted)});
}

void on_tick(EventLoopState& s) {
  s.tick_work.flush(s.scene.queue);  // a tick whose frame has not come yet
  gpu::CommandEncoder encoder = s.scene.device.create_command_encoder();
  // A frame that changed the layers is reported to held_frame, whose shows test decides at redraw
  // time whether the kept texture may be presented.
  if (s.scene.on_frame(encoder)) s.held_frame.layers_changed();
  s.tick_work.add(encoder.finish());  // submitted with the frame
  // frame_pending lets the next redraw acquire and present a frame; without a tick since the last
  // frame, a redraw only flushes.
  s.frame_pending = true;
  s.redraw_requested = true;
}

void on_fps_ready(EventLoopState& s) {
  std::lock_guard lock(s.services.fps_queue->mutex);
  auto& queue = s.services.fps_queue->value;
  if (queue.empty()) {
    print_line("none fps");
    return;
  }
  // Only the oldest interval is taken: one sample for each FpsReady event.
  const double interval = queue.front();
  queue.pop_front();
  s.tick_work.flush(s.scene.queue);
  s.scene.on_sample(interval);
  s.held_frame.layers_changed();
}

void on_user_event(EventLoopState& s, LoopEvent event) {
  if (event == LoopEvent::Tick) return on_tick(s);
  if (event == LoopEvent::FpsReady) return on_fps_ready(s);
  // Any other loop event counts only when switch_target maps it to a provider; all other events
  // are ignored.
  if (auto provider = switch_target(event)) {
    switch_provider({*s.services.session, s.services.current_provider, *s.services.shared,
                     *s.services.fps_queue},
                    *provider);
  }
}

void on_main_events_cleared(EventLoopState& s) {
  std::lock_guard lock(s.program_state->mutex);
  ProgramState& program = s.program_state->value;
  if (program.is_queue_empty()) return;
  const double scale = s.viewport.scale_factor();
  const ui::Point cursor{logical(s.cursor_position[0], scale),
                         logical(s.cursor_position[1], scale)};
  (void)program.update(s.viewport.logical_size(), cursor, *s.renderer, s.clipboard, s.debug);
  s.redraw_requested = true;
}

// Every way out of a redraw that presents no frame: the ticks' work goes to the queue alone.
void end_redraw_without_frame(EventLoopState& s) {
  s.tick_work.flush(s.scene.queue);
  s.frame_pending = false;
}

// A minimised window, or one without a client area, shows nothing: no frame is drawn for it
// (the system would refuse a layered window's frame each time). Its first redraw once restored
// draws again.
bool shows_frames(const platform::Window& window, const ui::Viewport& viewport,
                  platform::PhysicalSize client) {
  return viewport.physical_width() != 0 && viewport.physical_height() != 0 && client.width != 0 &&
         client.height != 0 && !window.is_minimized();
}

void on_redraw(EventLoopState& s, ControlFlow& flow) {
  const platform::PhysicalSize client = s.window_handle->client_size();
  if (!shows_frames(*s.window_handle, s.viewport, client)) {
    end_redraw_without_frame(s);
    return;
  }
  // The surface is resized only on a redraw that shows a frame, so a size change made while
  // minimised waits until the window is restored.
  if (s.resized) {
    s.scene.resize(client.width, client.height);
    s.resized = false;
  }
  // With no tick since the last frame there is nothing new to present, so only the pending work is
  // flushed.
  if (!s.frame_pending) {
    s.tick_work.flush(s.scene.queue);
    return;
  }

  auto acquired = s.scene.surface.acquire();
  if (!acquired) {
    switch (acquired.error()) {
      // A lost surface is rebuilt at the client size, and this frame is skipped.
      case gpu::SurfaceError::Lost:
        s.scene.resize(client.width, client.height);
        break;
      case gpu::SurfaceError::OutOfMemory:
        // Out of memory ends the loop after this redraw.
        flow = ControlFlow::Exit;
        break;
      default:
        print_line(gpu::surface_error_name(acquired.error()));
        s.redraw_requested = true;
    }
    end_redraw_without_frame(s);
    return;
  }
  gpu::SurfaceFrame& frame = acquired.value();
  gpu::CommandEncoder encoder = s.scene.device.create_command_encoder();
  // A frame that would come out byte for byte as the texture holds it is not drawn again: the
  // texture is presented as it is.
  bool draw = true;
  {
    std::lock_guard lock(s.program_state->mutex);
    const Controls& controls = s.program_state->value.program();
    const FrameLook look =
        frame_look(controls.background, controls.current_page, !s.scene.layers.empty());
    // The frame is drawn when the held frame does not already show this look in the kept texture,
    // or when the renderer's output would differ; the draw is skipped only when both match.
    draw =
        !s.held_frame.shows(look, frame.kept) ||
        !s.renderer->draws_same(s.viewport, s.program_state->value.primitive(), s.debug.overlay());
    if (draw) {
      gpu::RenderPass pass =
          encoder.begin_render_pass(s.scene.color_attachment(frame.view, look.clear));
      if (look.layers) s.scene.draw_layers(pass);
      pass.end();
      s.held_frame.drawn(look);
    }
  }
  ui::MouseInteraction wanted;
  {
    std::lock_guard lock(s.program_state->mutex);
    const ui::Primitive& primitive = s.program_state->value.primitive();
    // A skipped draw keeps the primitive's own mouse interaction, so the cursor still follows the
    // interface.
    wanted = draw ? s.renderer->draw(s.scene.device, encoder, frame.view, s.staging_belt,
                                     s.viewport, primitive, s.debug.overlay())
                  : primitive.mouse_interaction;
  }
  // The belt is finished before the encoder is closed, and it is recalled only after submit_with,
  // so its buffers are taken back only once this frame's commands have been handed to the queue.
  s.staging_belt.finish();
  s.scene.surface.record_present(encoder);
  s.tick_work.submit_with(s.scene.queue, encoder.finish());
  if (auto presented = s.scene.surface.present(); !presented) {
    print_line(gpu::surface_error_name(presented.error()));
  }
  if (wanted != s.mouse_interaction) {
    s.window_handle->set_cursor(ui::to_cursor_icon(wanted));
    s.mouse_interaction = wanted;
  }
  // The recall runs on the local pool, which is driven until it stalls, so the recall is done
  // before the next frame.
  s.local_pool.spawn([&belt = s.staging_belt] { belt.recall(); });
  s.local_pool.run_until_stalled();
  s.frame_pending = false;
}

// Builds the window-close event that on_window_event turns into the shutdown.
SDL_Event close_request(uint32_t window_id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.timestamp = SDL_GetTicks();
  event.window.windowID = window_id;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  return event;
}

// The display has gone: the window's close as far as it keeps the user's work (the shutdown,
// then the control panel's close, which ends a running recording), with nothing drawn again.
void close_for_lost_display(EventLoopState& s, ControlFlow& flow, const std::string& display) {
  print_error_line("window: the connection to display \"" + display + "\" was lost");
  // Fed straight to the handler, not queued, because the loop returns right after this; the batch
  // end that follows lets the program state handle what the close queued.
  event_loop_handler(s, close_request(s.window_handle->id()), flow);
  event_loop_handler(s, MainEventsCleared{}, flow);
  s.display_lost = true;
}

}  // namespace

void event_loop_handler(EventLoopState& s, const LoopInput& input, ControlFlow& flow) {
  // Each input resets the flow to Wait unless an earlier one set Exit, which then stays.
  if (flow != ControlFlow::Exit) flow = ControlFlow::Wait;
  if (const auto* event = std::get_if<SDL_Event>(&input)) {
    on_window_event(s, *event, flow);
  } else if (const auto* user = std::get_if<LoopEvent>(&input)) {
    on_user_event(s, *user);
  } else if (std::holds_alternative<MainEventsCleared>(input)) {
    on_main_events_cleared(s);
  } else {
    // Input that is neither an SDL event, a loop event nor a batch end is handled as a redraw.
    on_redraw(s, flow);
  }
}

void run_event_loop(EventLoopState& s) {
  ControlFlow flow = ControlFlow::Wait;
  s.redraw_requested = true;  // a new window asks for its first frame
  platform::Window& window = *s.window_handle;
  while (flow != ControlFlow::Exit) {
    std::optional<SDL_Event> next = window.wait_event();
    // Checked after each wait, before any event of the batch is handled; a lost display ends the
    // loop through the close.
    if (auto display = window.lost_display()) return close_for_lost_display(s, flow, *display);
    while (next) {
      const SDL_Event& event = *next;
      // Redraw events only set the flag, so several in one batch give a single redraw.
      if (window.is_redraw(event)) {
        s.redraw_requested = true;
      } else if (auto user = window.user_event(event)) {
        event_loop_handler(s, static_cast<LoopEvent>(*user), flow);
      } else if (event.type != SDL_QUIT) {  // a close arrives as the window's own event
        event_loop_handler(s, event, flow);
      }
      next = window.poll_event();
    }
    // After the batch, queued program messages are updated once, and then at most one redraw
    // follows.
    event_loop_handler(s, MainEventsCleared{}, flow);
    if (s.redraw_requested) {
      s.redraw_requested = false;
      event_loop_handler(s, RedrawRequested{}, flow);
    }
  }
}

void post_close_request(uint32_t window_id) {
  // Queued rather than handled here, so the close runs on the loop's own thread in its next batch.
  SDL_Event event = close_request(window_id);
  platform::push_event(event);
}

}  // namespace velmora
