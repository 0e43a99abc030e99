/*
 * Translates SDL2 events into the toolkit's Event variant and renders events as debug text.
 * convert_event dispatches on the SDL event type. Mouse positions are divided by the scale factor
 * and kept as floats, while window sizes and positions are divided and rounded to whole units. Key
 * events are mapped through key_code, and their modifier flags come from the caller's argument
 * rather than from the event; modifiers_of extracts a key event's keysym.mod for the caller to
 * keep. debug_string visits every alternative and formats it with fmt, using the anonymous helpers
 * for floats, buttons and modifiers.
 */
#include <SDL2/SDL.h>

#include <fmt/format.h>
#include <cmath>

#include "platform/ui/event.hpp"

namespace velmora::ui {

namespace {

// Letters, digits and F1–F12 are mapped by offset, so each range must be contiguous and in the
// same order in both SDL and KeyCode. For example, SDLK_c is SDLK_a + 2, which gives KeyCode::A +
// 2, that is KeyCode::C. Every other key goes through the switch, and a key not listed there gives
// no value, so convert_event produces no event for it.
std::optional<KeyCode> key_code(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  }
  if (key >= SDLK_0 && key <= SDLK_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Key0) + (key - SDLK_0));
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  }
  switch (key) {
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_RETURN:
      return KeyCode::Enter;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_INSERT:
      return KeyCode::Insert;
    case SDLK_HOME:
      return KeyCode::Home;
    case SDLK_END:
      return KeyCode::End;
    case SDLK_PAGEUP:
      return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
      return KeyCode::PageDown;
    case SDLK_LEFT:
      return KeyCode::Left;
    case SDLK_RIGHT:
      return KeyCode::Right;
    case SDLK_UP:
      return KeyCode::Up;
    case SDLK_DOWN:
      return KeyCode::Down;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_MINUS:
      return KeyCode::Minus;
    case SDLK_EQUALS:
      return KeyCode::Equals;
    case SDLK_PERIOD:
      return KeyCode::Period;
    case SDLK_COMMA:
      return KeyCode::Comma;
    case SDLK_SLASH:
      return KeyCode::Slash;
    case SDLK_BACKSLASH:
      return KeyCode::Backslash;
    case SDLK_SEMICOLON:
      return KeyCode::Semicolon;
    case SDLK_QUOTE:
      return KeyCode::Apostrophe;
    case SDLK_BACKQUOTE:
      return KeyCode::Grave;
    case SDLK_LEFTBRACKET:
      return KeyCode::LBracket;
    case SDLK_RIGHTBRACKET:
      return KeyCode::RBracket;
    case SDLK_KP_ENTER:
      return KeyCode::NumpadEnter;
    case SDLK_LSHIFT:
      return KeyCode::LShift;
    case SDLK_RSHIFT:
      return KeyCode::RShift;
    case SDLK_LCTRL:
      return KeyCode::LControl;
    case SDLK_RCTRL:
      return KeyCode::RControl;
    case SDLK_LALT:
      return KeyCode::LAlt;
    case SDLK_RALT:
      return KeyCode::RAlt;
    case SDLK_LGUI:
      return KeyCode::LWin;
    case SDLK_RGUI:
      return KeyCode::RWin;
    default:
      return std::nullopt;
  }
}

// Only left, right and middle get their own value; every other SDL button number collapses to
// Other. The events keep the raw number beside it, so such buttons stay distinguishable.
MouseButton mouse_button(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    default:
      return MouseButton::Other;
  }
}

// Zero or negative sizes give 0, so the cast to unsigned never wraps. Otherwise std::lround rounds
// half away from zero: 480 at scale 2 gives 240, and 301 at scale 2 gives 150.5, so 151.
std::uint32_t logical(std::int32_t physical, double scale_factor) {
  if (physical <= 0) return 0;
  return static_cast<std::uint32_t>(std::lround(physical / scale_factor));
}

// Only the listed window sub-events map to an Event, and any other gives no value. The scale
// factor is used as given; convert_event replaces a non-positive or NaN one with 1.0 before
// calling.
std::optional<Event> convert_window_event(const SDL_WindowEvent& window, double scale_factor) {
  switch (window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return WindowResized{logical(window.data1, scale_factor),
                           logical(window.data2, scale_factor)};
    case SDL_WINDOWEVENT_MOVED:
      // Positions may be negative, so they are rounded directly rather than through logical, which
      // would turn them into 0.
      return WindowMoved{static_cast<std::int32_t>(std::lround(window.data1 / scale_factor)),
                         static_cast<std::int32_t>(std::lround(window.data2 / scale_factor))};
    case SDL_WINDOWEVENT_CLOSE:
      return CloseRequested{};
    case SDL_WINDOWEVENT_ENTER:
      return CursorEntered{};
    case SDL_WINDOWEVENT_LEAVE:
      return CursorLeft{};
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return WindowFocused{};
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return WindowUnfocused{};
    default:
      return std::nullopt;
  }
}

// Formats with fmt's shortest representation and appends ".0" when the result has no decimal
// point, exponent or letter n. So 2 prints as "2.0", while 1.5, 1e+20, nan and inf stay as they
// are.
std::string float_text(float value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// Doubled braces are literal braces in fmt, giving text like "Modifiers { shift: true, control:
// false, alt: false, logo: false }".
std::string modifiers_text(const Modifiers& m) {
  return fmt::format("Modifiers {{ shift: {}, control: {}, alt: {}, logo: {} }}", m.shift,
                     m.control, m.alt, m.logo);
}

const char* button_name(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return "Left";
    case MouseButton::Right:
      return "Right";
    case MouseButton::Middle:
      return "Middle";
    case MouseButton::Other:
      return "Other";
  }
  // Reached only for a value outside the four enumerators, which only a cast from an integer can
  // produce.
  return "Other";
}

// Other carries the shell's button number, so button 4 prints as "Other(4)"; the named buttons
// print their name alone.
std::string button_text(MouseButton button, std::uint8_t number) {
  if (button == MouseButton::Other) return fmt::format("Other({})", number);
  return button_name(button);
}

}  // namespace

// Each KMOD_ group mask covers both the left and right key bits, so either side's Shift, Ctrl, Alt
// or GUI key sets the flag.
Modifiers modifiers_from_sdl(std::uint32_t sdl_modifiers) {
  return {.shift = (sdl_modifiers & KMOD_SHIFT) != 0,
          .control = (sdl_modifiers & KMOD_CTRL) != 0,
          .alt = (sdl_modifiers & KMOD_ALT) != 0,
          .logo = (sdl_modifiers & KMOD_GUI) != 0};
}

// Only key-down and key-up events carry a modifier state; every other event type gives no value.
std::optional<std::uint32_t> modifiers_of(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) return event.key.keysym.mod;
  return std::nullopt;
}

std::optional<Event> convert_event(const SDL_Event& event, double scale_factor,
                                   std::uint32_t modifiers) {
  // The negated comparison also catches NaN, so zero, negative and NaN factors all fall back to
  // 1.0. As a result, no division below yields infinity or NaN.
  if (!(scale_factor > 0.0)) scale_factor = 1.0;
  // Cursor positions stay fractional, unlike window sizes: x = 3 at scale 2 becomes 1.5.
  const auto to_logical = [scale_factor](std::int32_t v) {
    return static_cast<float>(v / scale_factor);
  };
  switch (event.type) {
    case SDL_MOUSEMOTION:
      return CursorMoved{{to_logical(event.motion.x), to_logical(event.motion.y)}};
    case SDL_MOUSEBUTTONDOWN:
      return ButtonPressed{mouse_button(event.button.button), event.button.button};
    case SDL_MOUSEBUTTONUP:
      return ButtonReleased{mouse_button(event.button.button), event.button.button};
    case SDL_MOUSEWHEEL: {
      // When SDL reports the wheel as flipped, both axes are negated, so the sign of the output
      // means the same direction either way.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0F : 1.0F;
      return WheelScrolled{event.wheel.preciseX * flip, event.wheel.preciseY * flip};
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const auto key = key_code(event.key.keysym.sym);
      if (!key) return std::nullopt;
      // The modifiers come from the argument, the shell's current state, not from this event's
      // keysym.mod. A key with no KeyCode has already returned no event above.
      const Modifiers mods = modifiers_from_sdl(modifiers);
      if (event.type == SDL_KEYDOWN) return KeyPressed{*key, mods};
      return KeyReleased{*key, mods};
    }
    case SDL_TEXTINPUT:
      // An empty text gives no event, so a TextReceived from here always holds at least one byte.
      if (event.text.text[0] == '\0') return std::nullopt;
      return TextReceived{std::string(event.text.text)};
    case SDL_WINDOWEVENT:
      return convert_window_event(event.window, scale_factor);
    default:
      return std::nullopt;
  }
}

// The table is indexed by the enumerator's value, so its order must follow the enum's declaration
// order; the static_assert catches a length mismatch but not a reordering. A value past the
// table's end, possible only through a cast, gives "Unknown".
const char* debug_name(KeyCode key) {
  static constexpr const char* names[] = {
      "Key0",       "Key1",     "Key2",      "Key3",     "Key4",        "Key5",      "Key6",
      "Key7",       "Key8",     "Key9",      "A",        "B",           "C",         "D",
      "E",          "F",        "G",         "H",        "I",           "J",         "K",
      "L",          "M",        "N",         "O",        "P",           "Q",         "R",
      "S",          "T",        "U",         "V",        "W",           "X",         "Y",
      "Z",          "F1",       "F2",        "F3",       "F4",          "F5",        "F6",
      "F7",         "F8",       "F9",        "F10",      "F11",         "F12",       "Escape",
      "Enter",      "Tab",      "Backspace", "Delete",   "Insert",      "Home",      "End",
      "PageUp",     "PageDown", "Left",      "Right",    "Up",          "Down",      "Space",
      "Minus",      "Equals",   "Period",    "Comma",    "Slash",       "Backslash", "Semicolon",
      "Apostrophe", "Grave",    "LBracket",  "RBracket", "NumpadEnter", "LShift",    "RShift",
      "LControl",   "RControl", "LAlt",      "RAlt",     "LWin",        "RWin"};
  static_assert(std::size(names) == key_code_count);
  const auto index = static_cast<std::size_t>(key);
  return index < std::size(names) ? names[index] : "Unknown";
}

// std::visit needs an overload for every alternative, so an Event alternative without a matching
// operator() fails to compile here. Float fields go through float_text, so whole values print with
// ".0".
std::string debug_string(const Event& event) {
  struct Visitor {
    std::string operator()(const CursorMoved& e) const {
      return fmt::format("CursorMoved {{ x: {}, y: {} }}", float_text(e.position.x),
                         float_text(e.position.y));
    }
    std::string operator()(const CursorEntered&) const { return "CursorEntered"; }
    std::string operator()(const CursorLeft&) const { return "CursorLeft"; }
    std::string operator()(const ButtonPressed& e) const {
      return fmt::format("ButtonPressed({})", button_text(e.button, e.number));
    }
    std::string operator()(const ButtonReleased& e) const {
      return fmt::format("ButtonReleased({})", button_text(e.button, e.number));
    }
    std::string operator()(const WheelScrolled& e) const {
      return fmt::format("WheelScrolled {{ x: {}, y: {} }}", float_text(e.x), float_text(e.y));
    }
    std::string operator()(const KeyPressed& e) const {
      return fmt::format("KeyPressed {{ key: {}, modifiers: {} }}", debug_name(e.key),
                         modifiers_text(e.modifiers));
    }
    std::string operator()(const KeyReleased& e) const {
      return fmt::format("KeyReleased {{ key: {}, modifiers: {} }}", debug_name(e.key),
                         modifiers_text(e.modifiers));
    }
    std::string operator()(const TextReceived& e) const {
      // The ? presentation asks fmt for the string's debug form, quoted and with special
      // characters escaped.
      return fmt::format("TextReceived({:?})", e.text);
    }
    std::string operator()(const WindowResized& e) const {
      return fmt::format("WindowResized {{ width: {}, height: {} }}", e.width, e.height);
    }
    std::string operator()(const WindowMoved& e) const {
      return fmt::format("WindowMoved {{ x: {}, y: {} }}", e.x, e.y);
    }
    std::string operator()(const CloseRequested&) const { return "CloseRequested"; }
    std::string operator()(const WindowFocused&) const { return "WindowFocused"; }
    std::string operator()(const WindowUnfocused&) const { return "WindowUnfocused"; }
  };
  return std::visit(Visitor{}, event);
}

}  // namespace velmora::ui
