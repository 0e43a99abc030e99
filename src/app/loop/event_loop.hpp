#pragma once
// The window event loop: the state its handler owns, the kinds of events it is given, and the
// loop that waits for events and hands them over in batches.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <variant>

#include "app/loop/held_frame.hpp"
#include "app/loop/local_pool.hpp"
#include "app/loop/loop_event.hpp"
#include "app/loop/program_state.hpp"
#include "app/loop/tick_work.hpp"
#include "app/services.hpp"
#include "platform/gpu/staging.hpp"
#include "platform/ui/ui.hpp"
#include "platform/window/window.hpp"
#include "scene/scene.hpp"

namespace velmora {

// Members are destroyed bottom-up: the control panel goes first, the window last.
struct EventLoopState {
  ui::Viewport viewport;
  std::shared_ptr<platform::Window> window_handle;
  Scene scene;
  std::unique_ptr<ui::Renderer> renderer;
  ui::Clipboard clipboard;
  ui::Debug debug;
  gpu::StagingBelt staging_belt;
  LocalPool local_pool;
  Services services;
  ProgramStateHandle program_state;
  TickWork tick_work{};  // the ticks' command buffers waiting for their frame
  HeldFrame held_frame{};
  uint32_t modifiers = 0;
  std::array<double, 2> cursor_position{-1.0, -1.0};  // physical pixels
  bool frame_pending = true;  // draws the frame of the redraw a new window asks for
  bool resized = false;
  ui::MouseInteraction mouse_interaction = ui::MouseInteraction::Idle;
  bool shut_down = false;         // the shutdown sequence has run
  bool display_lost = false;      // it ran because the connection to the display was lost
  bool redraw_requested = false;  // delivered as one redraw after the current batch
};

// Every event of the current batch has been handed over.
struct MainEventsCleared {};
struct RedrawRequested {};
using LoopInput = std::variant<SDL_Event, LoopEvent, MainEventsCleared, RedrawRequested>;

void event_loop_handler(EventLoopState& state, const LoopInput& input, ControlFlow& flow);

// Waits for events and hands each batch to the handler until it sets the flow to exit. Once the
// connection to the display is lost, it prints a line naming the display on the error stream,
// runs the window's close without drawing again and returns with `display_lost` set.
void run_event_loop(EventLoopState& state);

// Posts to the loop, from any thread, the close request that the close button of the window
// `window_id` makes.
void post_close_request(uint32_t window_id);

}  // namespace velmora
