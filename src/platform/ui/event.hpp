// The toolkit's events, converted from the window shell's (SDL2) events. Positions and sizes are
// logical: physical pixels divided by the window's scale factor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/ui/types.hpp"

union SDL_Event;

namespace velmora::ui {

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool logo = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// The modifier bit set in the window shell's encoding (SDL's KMOD_* bits).
Modifiers modifiers_from_sdl(std::uint32_t sdl_modifiers);

enum class MouseButton : std::uint8_t { Left, Right, Middle, Other };

// Keys the user interface understands; keys outside this set convert to no event.
enum class KeyCode : std::uint16_t {
  // clang-format off
  Key0, Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Escape, Enter, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  Left, Right, Up, Down, Space,
  Minus, Equals, Period, Comma, Slash, Backslash, Semicolon, Apostrophe, Grave,
  LBracket, RBracket,
  NumpadEnter,
  LShift, RShift, LControl, RControl, LAlt, RAlt, LWin, RWin,
  // clang-format on
};
inline constexpr std::uint16_t key_code_count = static_cast<std::uint16_t>(KeyCode::RWin) + 1;

const char* debug_name(KeyCode key);

struct CursorMoved {
  Point position;
};
struct CursorEntered {};
struct CursorLeft {};
struct ButtonPressed {
  MouseButton button;
  std::uint8_t number = 0;  // the shell's button number for MouseButton::Other
};
struct ButtonReleased {
  MouseButton button;
  std::uint8_t number = 0;
};
// Lines (a mouse wheel's notches); positive y scrolls the content up (towards its start).
struct WheelScrolled {
  float x = 0.0F;
  float y = 0.0F;
};
struct KeyPressed {
  KeyCode key;
  Modifiers modifiers;
};
struct KeyReleased {
  KeyCode key;
  Modifiers modifiers;
};
// Committed text, one or more characters in UTF-8.
struct TextReceived {
  std::string text;
};
// The window's new client size, logical, whole units as the event carries them.
struct WindowResized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct WindowMoved {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct CloseRequested {};
struct WindowFocused {};
struct WindowUnfocused {};

using Event = std::variant<CursorMoved, CursorEntered, CursorLeft, ButtonPressed, ButtonReleased,
                           WheelScrolled, KeyPressed, KeyReleased, TextReceived, WindowResized,
                           WindowMoved, CloseRequested, WindowFocused, WindowUnfocused>;

// Converts one window event; `modifiers` is the shell's current modifier state (SDL KMOD_* bits),
// which key events carry. Events the user interface has no use for give no value, among them
// user events, SDL_QUIT and the window's SDL_WINDOWEVENT_RESIZED, which SDL always precedes by
// SDL_WINDOWEVENT_SIZE_CHANGED (that one converts to WindowResized).
std::optional<Event> convert_event(const SDL_Event& event, double scale_factor,
                                   std::uint32_t modifiers);

// The modifier state a key event carries (SDL keysym.mod), for the shell to keep current.
std::optional<std::uint32_t> modifiers_of(const SDL_Event& event);

// "WindowResized { width: 240, height: 120 }", "CursorMoved { x: 1.5, y: 2.0 }", "CloseRequested".
std::string debug_string(const Event& event);

}  // namespace velmora::ui
