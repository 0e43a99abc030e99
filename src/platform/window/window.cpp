// The program's window on SDL2; what depends on the system underneath is in window_system.
#include "platform/window/window.hpp"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/window/window_system.hpp"

namespace velmora::platform {
namespace {

// SDL's event types for our user events and redraw requests, registered once per process.
struct EventTypes {
  // Zero means no type: SDL had none left to register. post, user_event, request_redraw and
  // is_redraw then do nothing.
  uint32_t user = 0;
  uint32_t redraw = 0;
};
EventTypes event_types() {
  // The lambda runs once per process, as a function-local static, so every Window shares the same
  // two consecutive types; later calls only copy them.
  static EventTypes types = [] {
    const Uint32 first = SDL_RegisterEvents(2);
    if (first == static_cast<Uint32>(-1)) return EventTypes{};
    return EventTypes{first, first + 1};
  }();
  return types;
}

// Arrow and Hidden both end at the arrow; set_cursor handles Hidden before it gets here.
SDL_SystemCursor system_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::TextInput:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorIcon::ResizeAll:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorIcon::ResizeNS:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorIcon::ResizeEW:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorIcon::ResizeNESW:
      return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorIcon::ResizeNWSE:
      return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorIcon::Hand:
      return SDL_SYSTEM_CURSOR_HAND;
    case CursorIcon::NotAllowed:
      return SDL_SYSTEM_CURSOR_NO;
    case CursorIcon::Arrow:
    case CursorIcon::Hidden:
      break;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

bool push_event(SDL_Event& event) {
  if (SDL_PushEvent(&event) != 1) return false;
  // The wake comes only after a successful push, so the waiting thread finds the event when it
  // wakes.
  window_system::wake_wait();
  return true;
}

bool EventProxy::post(uint8_t value) const {
  if (event_type_ == 0) return false;
  SDL_Event event{};
  event.type = event_type_;
  event.user.code = value;
  return push_event(event);
}

double scale_from_resources(std::string_view resources) {
  constexpr std::string_view key = "Xft.dpi:";
  size_t at = 0;
  // Only a match at the start of a line counts; a match in mid-line is skipped by moving past it.
  // With "Xft.dpi:\t144\n", strtod skips the tab and reads 144, giving 1.5.
  while ((at = resources.find(key, at)) != std::string_view::npos) {
    if (at == 0 || resources[at - 1] == '\n') {
      const std::string value(
          resources.substr(at + key.size(), resources.find('\n', at) - (at + key.size())));
      char* end = nullptr;
      const double dpi = std::strtod(value.c_str(), &end);
      if (end != value.c_str() && dpi > 0.0) return dpi / 96.0;
      // The first line with the key decides; a bad value there gives 1.0 without looking further.
      return 1.0;
    }
    at += key.size();
  }
  return 1.0;
}

PhysicalSize physical_size(int width, int height, double scale) {
  const auto side = [scale](int logical) {
    // Zero and negative sides give 0 rather than a wrapped unsigned value; 241 at 1.5 is 361.5,
    // which lround makes 362.
    return logical > 0 ? static_cast<uint32_t>(std::lround(logical * scale)) : 0U;
  };
  return {side(width), side(height)};
}

Result<std::unique_ptr<Window>, std::string> Window::create(const WindowOptions& options) {
  // The hints must be set before SDL's video starts, so this comes first.
  const bool argb = window_system::prepare_video(options.transparent);
  // Each successful start is matched by the SDL_QuitSubSystem in the destructor or the one below.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return err(window_system::video_failure());

  std::unique_ptr<Window> w(new Window());
  const EventTypes types = event_types();
  w->user_event_type_ = types.user;
  w->redraw_event_type_ = types.redraw;
  // Hidden until it has its size at the display's scale, known once it exists, and whatever the
  // system needs for transparency: so it is shown once, as it stays.
  Uint32 flags = window_system::creation_flags(argb) | SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                SDL_WINDOWPOS_UNDEFINED, options.width, options.height, flags);
  if (!w->window_) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return err(why);
  }
  auto checked = window_system::check_window(w->window_, argb, options.resizable);
  // Returning here drops w, whose destructor destroys the window and quits the video subsystem.
  if (!checked) return err(checked.error());
  w->argb_visual_ = checked.value();
  window_system::watch_connection(w->native());
  const PhysicalSize size = physical_size(options.width, options.height, w->scale_factor());
  // 240 x 120 at scale 2.0 is resized to 480 x 240 before the window is first shown.
  SDL_SetWindowSize(w->window_, static_cast<int>(size.width), static_cast<int>(size.height));
  SDL_ShowWindow(w->window_);
  return w;
}

Window::~Window() {
  // Cursors are made on first use in set_cursor; slots that were never used stay null.
  for (SDL_Cursor* cursor : cursors_)
    if (cursor) SDL_FreeCursor(cursor);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t Window::id() const {
  return SDL_GetWindowID(window_);
}

NativeWindow Window::native() const {
  return window_system::native_handles(window_, argb_visual_);
}

PhysicalSize Window::client_size() const {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

bool Window::is_minimized() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

double Window::scale_factor() const {
  return window_system::scale_factor(window_);
}

std::optional<SDL_Event> Window::wait_event() {
  return wait_event(-1);
}

std::optional<SDL_Event> Window::wait_event(int timeout_ms) {
  SDL_Event event{};
  if (window_system::wait_event(event, timeout_ms)) return event;
  return std::nullopt;
}

std::optional<std::string> Window::lost_display() const {
  return window_system::lost_display();
}

std::optional<SDL_Event> Window::poll_event() {
  SDL_Event event{};
  if (SDL_PollEvent(&event) == 1) return event;
  return std::nullopt;
}

std::optional<uint8_t> Window::user_event(const SDL_Event& event) const {
  if (user_event_type_ == 0 || event.type != user_event_type_) return std::nullopt;
  return static_cast<uint8_t>(event.user.code);
}

void Window::request_redraw() {
  // exchange lets only the first request after a delivery push an event; later requests return
  // until is_redraw clears the flag.
  if (redraw_event_type_ == 0 || redraw_pending_.exchange(true)) return;
  SDL_Event event{};
  event.type = redraw_event_type_;
  event.window.windowID = id();
  // A failed push clears the flag again, so a later request can try anew instead of being
  // swallowed forever.
  if (!push_event(event)) redraw_pending_ = false;
}

bool Window::is_redraw(const SDL_Event& event) {
  if (redraw_event_type_ == 0 || event.type != redraw_event_type_) return false;
  // Cleared on delivery, so a request made after this point queues a fresh event.
  redraw_pending_ = false;
  return true;
}

void Window::set_cursor(CursorIcon icon) {
  if (icon == CursorIcon::Hidden) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_ShowCursor(SDL_ENABLE);
  // cursors_ has one slot per CursorIcon value; Hidden returned above, so its slot is never
  // filled.
  SDL_Cursor*& cursor = cursors_[static_cast<size_t>(icon)];
  // If creation fails, the slot stays null, the current cursor is kept, and the next call tries
  // again.
  if (!cursor) cursor = SDL_CreateSystemCursor(system_cursor(icon));
  if (cursor) SDL_SetCursor(cursor);
}

std::string Window::clipboard_text() const {
  char* text = SDL_GetClipboardText();
  // SDL returns text it allocated, or null; the copy is made before SDL_free releases it.
  std::string copy = text ? text : "";
  SDL_free(text);
  return copy;
}

void Window::set_clipboard_text(const std::string& text) {
  SDL_SetClipboardText(text.c_str());
}

}  // namespace velmora::platform
