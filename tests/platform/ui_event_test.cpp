/*
 * Builds SDL events by hand and checks what ui::convert_event makes of each, compared through the
 * toolkit event's debug string, or that it gives no event at all. Each helper zeroes an SDL_Event
 * and fills only the fields its kind reads. A table pairs every event with a scale, which turns
 * pointer positions and window sizes into logical units, and with a keyboard modifier state passed
 * beside the event. A second test covers reading modifier state from events and from SDL's bit
 * mask.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/event.hpp"

namespace ui = velmora::ui;

namespace {

SDL_Event window_event(Uint8 kind, Sint32 a = 0, Sint32 b = 0) {
  // Zeroed first, so that fields no case sets, such as the window id and timestamp, are the same
  // in every event.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = kind;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}
SDL_Event motion(Sint32 x, Sint32 y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
SDL_Event button(Uint32 type, Uint8 which) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  return e;
}
// Only the precise float fields are filled; the flipped case expects both axes negated, so 0.5 and
// -2.0 become -0.5 and 2.0.
SDL_Event wheel(float x, float y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseX = x;
  e.wheel.preciseY = y;
  e.wheel.direction = direction;
  return e;
}
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event text(const char* s) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copies at most the buffer's size and terminates it; an empty string gives a text event that
  // converts to nothing.
  SDL_strlcpy(e.text.text, s, sizeof(e.text.text));
  return e;
}
SDL_Event of_type(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

struct Case {
  const char* name;
  SDL_Event event;
  // Pointer positions and sizes are divided by it: at 1.5, motion (30, 45) becomes (20, 30) and
  // 360 by 180 becomes 240 by 120; 0 acts as 1.
  double scale;
  // In the key-up case the key itself carries no modifiers, yet shift and alt come out true, so
  // this value decides them.
  std::uint32_t modifiers;
  const char* expected;  // debug form, or nullptr for no event
};

}  // namespace

TEST(UiEventConversion, ConvertsWindowEventsOrGivesNothing) {
  // SDL_BUTTON_X1 shows as Other(4); RESIZED gives nothing while SIZE_CHANGED gives WindowResized,
  // and a 0 by 0 size from minimising is still passed on.
  const Case cases[] = {
      {"motion", motion(30, 45), 1.0, 0, "CursorMoved { x: 30.0, y: 45.0 }"},
      {"motion, logical", motion(30, 45), 1.5, 0, "CursorMoved { x: 20.0, y: 30.0 }"},
      {"enter", window_event(SDL_WINDOWEVENT_ENTER), 1.0, 0, "CursorEntered"},
      {"leave", window_event(SDL_WINDOWEVENT_LEAVE), 1.0, 0, "CursorLeft"},
      {"left down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), 1.0, 0, "ButtonPressed(Left)"},
      {"right up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), 1.0, 0, "ButtonReleased(Right)"},
      {"middle down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), 1.0, 0,
       "ButtonPressed(Middle)"},
      {"extra button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), 1.0, 0,
       "ButtonPressed(Other(4))"},
      {"wheel", wheel(0.0F, 1.0F), 1.0, 0, "WheelScrolled { x: 0.0, y: 1.0 }"},
      {"wheel flipped", wheel(0.5F, -2.0F, SDL_MOUSEWHEEL_FLIPPED), 1.0, 0,
       "WheelScrolled { x: -0.5, y: 2.0 }"},
      {"key with modifiers", key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL), 1.0, KMOD_LCTRL,
       "KeyPressed { key: V, modifiers: Modifiers { shift: false, control: true, alt: false, "
       "logo: false } }"},
      {"key up", key(SDL_KEYUP, SDLK_RETURN), 1.0, KMOD_RSHIFT | KMOD_LALT,
       "KeyReleased { key: Enter, modifiers: Modifiers { shift: true, control: false, alt: true, "
       "logo: false } }"},
      {"unknown key", key(SDL_KEYDOWN, SDLK_PRINTSCREEN), 1.0, 0, nullptr},
      {"text", text("閾値"), 1.0, 0, "TextReceived(\"閾値\")"},
      {"empty text", text(""), 1.0, 0, nullptr},
      {"size changed", window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 480, 360), 1.0, 0,
       "WindowResized { width: 480, height: 360 }"},
      {"size changed, logical", window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 360, 180), 1.5, 0,
       "WindowResized { width: 240, height: 120 }"},
      {"resized (follows size changed)", window_event(SDL_WINDOWEVENT_RESIZED, 480, 360), 1.0, 0,
       nullptr},
      {"minimised size", window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0), 1.0, 0,
       "WindowResized { width: 0, height: 0 }"},
      {"moved", window_event(SDL_WINDOWEVENT_MOVED, 10, -20), 1.0, 0,
       "WindowMoved { x: 10, y: -20 }"},
      {"close", window_event(SDL_WINDOWEVENT_CLOSE), 1.0, 0, "CloseRequested"},
      {"focus", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), 1.0, 0, "WindowFocused"},
      {"unfocus", window_event(SDL_WINDOWEVENT_FOCUS_LOST), 1.0, 0, "WindowUnfocused"},
      {"exposed", window_event(SDL_WINDOWEVENT_EXPOSED), 1.0, 0, nullptr},
      {"quit", of_type(SDL_QUIT), 1.0, 0, nullptr},
      {"user event", of_type(SDL_USEREVENT), 1.0, 0, nullptr},
      {"scale 0 treated as 1", motion(8, 4), 0.0, 0, "CursorMoved { x: 8.0, y: 4.0 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto converted = ui::convert_event(c.event, c.scale, c.modifiers);
    if (c.expected == nullptr) {
      // The streamed message is evaluated only when the expectation fails, which is exactly when
      // the optional holds a value, so the dereference can only show the unwanted event.
      EXPECT_FALSE(converted.has_value()) << ui::debug_string(*converted);
    } else {
      // ASSERT ends the whole test at the first case that wrongly gives no event, before the
      // dereference below.
      ASSERT_TRUE(converted.has_value());
      EXPECT_EQ(ui::debug_string(*converted), c.expected);
    }
  }
}

TEST(UiEventConversion, ModifierStateOfKeyEvents) {
  // A key event gives its keysym's modifier bits; a motion event has none to give.
  EXPECT_EQ(ui::modifiers_of(key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT)),
            std::optional<std::uint32_t>(KMOD_LSHIFT));
  EXPECT_EQ(ui::modifiers_of(motion(1, 1)), std::nullopt);
  EXPECT_EQ(ui::modifiers_from_sdl(KMOD_RGUI), (ui::Modifiers{.logo = true}));
}
