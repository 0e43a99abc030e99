#pragma once
// The program's window on SDL2 (X11 on Linux, SDL's own driver on Windows): on X11 transparent
// through a 32-bit ARGB visual when the display has one; always on top, resizable, decorated,
// placed by the system. It opens at its size in logical pixels times the display's scale factor,
// so that it looks the same at every scale.
//
// The event loop itself (waiting and dispatching) belongs to the shell; this gives it the pieces:
// wait_event / poll_event, user events posted from any thread through an EventProxy, redraw
// requests, sizes, the scale factor, cursor icons and the clipboard. Create, wait and poll on the
// main thread only; EventProxy::post and request_redraw may be called from any thread.

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "etw/result.hpp"
#include "platform/window/native_window.hpp"

namespace velmora::platform {

using etw::err;
using etw::Result;

struct WindowOptions {
  std::string title = "Velmora";
  int width = 240;  // client size at start in logical pixels (see physical_size)
  int height = 120;
  bool transparent = true;
  bool always_on_top = true;
  bool resizable = true;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(PhysicalSize, PhysicalSize) = default;
};

// The cursor shapes the user interface asks for (the GUI toolkit's kinds).
enum class CursorIcon : uint8_t {
  Arrow,
  TextInput,
  ResizeAll,
  ResizeNS,
  ResizeEW,
  ResizeNESW,
  ResizeNWSE,
  Hand,
  NotAllowed,
  Hidden,
};

// Posts one-byte user events to the window's event loop; copyable, usable from any thread.
class EventProxy {
 public:
  EventProxy() = default;
  // False if the event could not be queued (queue full, or events not initialised).
  bool post(uint8_t value) const;

 private:
  friend class Window;
  explicit EventProxy(uint32_t event_type) : event_type_(event_type) {}
  uint32_t event_type_ = 0;
};

// Queues `event` for the window's event loop from any thread, waking its wait; false if it
// could not be queued (queue full, or events not initialised).
bool push_event(SDL_Event& event);

// Scale factor from the X resource "Xft.dpi" in `resources` (the root window's
// RESOURCE_MANAGER text): dpi / 96, or 1.0 when it is absent or not a positive number.
double scale_from_resources(std::string_view resources);

// A size in logical pixels at `scale` physical pixels per logical pixel, each side rounded to the
// nearest whole pixel (halves away from zero): 240 x 120 at 1.5 is 360 x 180.
PhysicalSize physical_size(int width, int height, double scale);

class Window {
 public:
  // Initialises SDL's video (on Linux X11 and no other driver, choosing the ARGB visual when
  // asked for transparency) and opens the window. The error is SDL's message, on X11 followed by
  // the display's name when that display cannot be opened.
  static Result<std::unique_ptr<Window>, std::string> create(const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl_window() const { return window_; }
  uint32_t id() const;  // SDL's window id, as in SDL_WindowEvent::windowID
  NativeWindow native() const;
  bool has_argb_visual() const { return argb_visual_; }

  // The client area in physical pixels.
  PhysicalSize client_size() const;
  // Minimised (iconified): nothing it is given is shown.
  bool is_minimized() const;
  // X11: Xft.dpi / 96 from the display's resources (read each time), 1.0 when absent.
  // Windows: the window's DPI / 96 (a move to a monitor of another DPI keeps the window's size in
  // logical pixels).
  double scale_factor() const;

  // ---- events ----
  // Blocks until the next event; nullopt once the connection to the display is lost.
  std::optional<SDL_Event> wait_event();
  // Blocks up to `timeout_ms`; nullopt on timeout, and once the display is lost.
  std::optional<SDL_Event> wait_event(int timeout_ms);
  std::optional<SDL_Event> poll_event();
  // X11: the display, once the connection to it was lost (its server ended, the user logged
  // out); the process goes on, and every later call on the window returns at once. Never on
  // Windows.
  std::optional<std::string> lost_display() const;

  EventProxy create_proxy() const { return EventProxy(user_event_type_); }
  // The byte of a user event posted through an EventProxy, or nullopt for any other event.
  std::optional<uint8_t> user_event(const SDL_Event& event) const;
  // Asks for one redraw event; requests made before it is delivered are coalesced.
  void request_redraw();
  // True for the redraw event (and marks the request as delivered).
  bool is_redraw(const SDL_Event& event);

  // ---- cursor and clipboard ----
  void set_cursor(CursorIcon icon);
  std::string clipboard_text() const;
  void set_clipboard_text(const std::string& text);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  bool argb_visual_ = false;
  uint32_t user_event_type_ = 0;
  uint32_t redraw_event_type_ = 0;
  std::atomic<bool> redraw_pending_{false};
  SDL_Cursor* cursors_[10] = {};
};

}  // namespace velmora::platform
