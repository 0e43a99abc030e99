// Feeds window events to the immediate-mode library and runs the widget tree in its frames.
//
// The library reads input as state (which buttons and keys are down at each frame), so a press
// and a release that arrive in one batch would cancel out. The events are therefore applied in
// as many frames as keep every change of a button or key in a frame of its own.
#include <imgui.h>

#include <array>
#include <bitset>
#include <cfloat>
#include <chrono>

#include "platform/ui/context_impl.hpp"
#include "platform/ui/frame_impl.hpp"
#include "platform/ui/program.hpp"

namespace velmora::ui::detail {

namespace {

// Slots tracked per mouse button: left 0, right 1, middle 2 and two extra buttons at 3 and 4,
// matching the indices button_index hands to io.MouseDown and button_changed.
constexpr int mouse_button_count = 5;

// Gives the slot of a button, or none: an Other button numbered 4 or 5 passes the test 4 <= number
// < 6 and maps to slot 3 or 4, while Other number 6 gives none, so conflicts treats it as never
// conflicting and apply ignores it.
std::optional<int> button_index(MouseButton button, std::uint8_t number) {
  switch (button) {
    case MouseButton::Left:
      return 0;
    case MouseButton::Right:
      return 1;
    case MouseButton::Middle:
      return 2;
    case MouseButton::Other:
      // The shell numbers the extra buttons from 4 (SDL_BUTTON_X1).
      if (number >= 4 && number < 4 + mouse_button_count - 3) return number - 1;
      return std::nullopt;
  }
  return std::nullopt;
}

// Turns the library's requested cursor into a MouseInteraction; both diagonal resize cursors
// become Grabbing, which to_cursor_icon shows as ResizeAll, and the arrow and any unlisted cursor
// become Idle.
MouseInteraction interaction_of(ImGuiMouseCursor cursor) {
  switch (cursor) {
    case ImGuiMouseCursor_TextInput:
      return MouseInteraction::Text;
    case ImGuiMouseCursor_ResizeAll:
      return MouseInteraction::Grabbing;
    case ImGuiMouseCursor_ResizeNS:
      return MouseInteraction::ResizingVertically;
    case ImGuiMouseCursor_ResizeEW:
      return MouseInteraction::ResizingHorizontally;
    case ImGuiMouseCursor_ResizeNESW:
    case ImGuiMouseCursor_ResizeNWSE:
      return MouseInteraction::Grabbing;
    case ImGuiMouseCursor_Hand:
      return MouseInteraction::Pointer;
    case ImGuiMouseCursor_NotAllowed:
      return MouseInteraction::NotAllowed;
    default:
      return MouseInteraction::Idle;
  }
}

// Points the library's navigation and shortcut key slots at positions in io.KeysDown, which apply
// indexes by the KeyCode value; only keys mapped here drive the library's own text editing,
// navigation and copy/paste shortcuts.
void map_keys(ImGuiIO& io) {
  const auto map = [&io](ImGuiKey key, KeyCode code) { io.KeyMap[key] = static_cast<int>(code); };
  map(ImGuiKey_Tab, KeyCode::Tab);
  map(ImGuiKey_LeftArrow, KeyCode::Left);
  map(ImGuiKey_RightArrow, KeyCode::Right);
  map(ImGuiKey_UpArrow, KeyCode::Up);
  map(ImGuiKey_DownArrow, KeyCode::Down);
  map(ImGuiKey_PageUp, KeyCode::PageUp);
  map(ImGuiKey_PageDown, KeyCode::PageDown);
  map(ImGuiKey_Home, KeyCode::Home);
  map(ImGuiKey_End, KeyCode::End);
  map(ImGuiKey_Insert, KeyCode::Insert);
  map(ImGuiKey_Delete, KeyCode::Delete);
  map(ImGuiKey_Backspace, KeyCode::Backspace);
  map(ImGuiKey_Space, KeyCode::Space);
  map(ImGuiKey_Enter, KeyCode::Enter);
  map(ImGuiKey_Escape, KeyCode::Escape);
  map(ImGuiKey_KeyPadEnter, KeyCode::NumpadEnter);
  map(ImGuiKey_A, KeyCode::A);
  map(ImGuiKey_C, KeyCode::C);
  map(ImGuiKey_V, KeyCode::V);
  map(ImGuiKey_X, KeyCode::X);
  map(ImGuiKey_Y, KeyCode::Y);
  map(ImGuiKey_Z, KeyCode::Z);
}

// user_data is the pair begin stores; the text is kept in clipboard_text so the returned pointer
// outlives this call, staying valid until the next read, and a read with no value hands the
// library an empty string.
const char* read_clipboard(void* user_data) {
  auto* driver = static_cast<std::pair<Context::Impl*, const Clipboard*>*>(user_data);
  driver->first->clipboard_text = driver->second->read().value_or(std::string());
  return driver->first->clipboard_text.c_str();
}

// Hands the library's text straight to the shell's clipboard through the pair set up in begin.
void write_clipboard(void* user_data, const char* text) {
  auto* driver = static_cast<std::pair<Context::Impl*, const Clipboard*>*>(user_data);
  driver->second->write(text);
}

}  // namespace

// State carried across calls to run_events and run_for_drawing: the time of the last frame,
// whether the cursor is over the window, and the button and key changes applied since the last
// frame.
struct FrameDriver::Impl {
  using Clock = std::chrono::steady_clock;
  // Set at construction, so the first frame's DeltaTime is the time since the driver was made.
  Clock::time_point last_frame = Clock::now();
  // Set by CursorMoved and CursorEntered, cleared by CursorLeft; run_for_drawing takes the shell's
  // cursor position only while it is true.
  bool cursor_inside = false;
  // Changes made since the last frame.
  std::array<bool, mouse_button_count> button_changed{};
  std::bitset<key_code_count> key_changed;
  // True once an event has been applied since the last frame, so run_events ends with a frame only
  // when applied input has not yet been seen by one.
  bool pending = false;
  // Passed to the library as clipboard user data; it points at the context and Clipboard of the
  // latest begin, so that Clipboard must live through every frame run after it.
  std::pair<Context::Impl*, const Clipboard*> clipboard{nullptr, nullptr};

  // Must come first in every call, since it makes the context current before any ImGui::GetIO;
  // keys are mapped only when the Enter slot differs, so once per library context, and negative
  // bounds become an empty display.
  void begin(Context& context, Size bounds, const Clipboard& board) {
    Context::Impl& impl = context.impl();
    impl.make_current();
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeyMap[ImGuiKey_Enter] != static_cast<int>(KeyCode::Enter)) map_keys(io);
    clipboard = {&impl, &board};
    io.ClipboardUserData = &clipboard;
    io.GetClipboardTextFn = read_clipboard;
    io.SetClipboardTextFn = write_clipboard;
    io.DisplaySize = ImVec2(std::max(bounds.width, 0.0F), std::max(bounds.height, 0.0F));
  }

  // Runs one frame of the tree; `draw` keeps what it drew.
  void frame(Context& context, const RunTree& run, Primitive* draw) {
    ImGuiIO& io = ImGui::GetIO();
    const Clock::time_point now = Clock::now();
    // Frames run back to back in one batch can be almost no time apart; the floor of 1e-4 seconds
    // keeps DeltaTime above zero.
    io.DeltaTime = std::max(std::chrono::duration<float>(now - last_frame).count(), 1e-4F);
    last_frame = now;
    ImGui::NewFrame();
    // One window covering the whole display holds the tree: no title bar, moving, saved settings,
    // background, focus reordering or wheel scrolling of its own; the ## label gives it an
    // identifier with no visible title.
    ImGui::SetNextWindowPos(ImVec2(0.0F, 0.0F));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##velmora", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    // The tree runs inside the window begun above, through a frame wrapper of this context.
    ImGuiFrame widgets(context);
    run(widgets);
    ImGui::End();
    // Only a drawing frame builds draw data; input-only frames end with EndFrame, which still lets
    // the library take in the input but produces nothing to draw.
    if (draw != nullptr) {
      ImGui::Render();
      keep(*ImGui::GetDrawData(), *draw);
      draw->mouse_interaction = interaction_of(ImGui::GetMouseCursor());
    } else {
      ImGui::EndFrame();
    }
    // Clearing the marks starts a new batch: the next event is checked against changes made after
    // this frame.
    button_changed.fill(false);
    key_changed.reset();
    pending = false;
  }

  // Clears `out` first so nothing from an earlier draw remains, then appends every draw list with
  // the display's position as the origin.
  static void keep(const ImDrawData& data, Primitive& out) {
    out.vertices.clear();
    out.indices.clear();
    out.commands.clear();
    for (int l = 0; l < data.CmdListsCount; ++l) {
      append_draw_list(*data.CmdLists[l], data.DisplayPos, out);
    }
  }

  // Whether `event` must wait for a frame of its own.
  bool conflicts(const Event& event) const {
    const ImGuiIO& io = ImGui::GetIO();
    if (const auto* e = std::get_if<ButtonPressed>(&event)) {
      const auto i = button_index(e->button, e->number);
      return i && button_changed[*i];
    }
    if (const auto* e = std::get_if<ButtonReleased>(&event)) {
      const auto i = button_index(e->button, e->number);
      return i && button_changed[*i];
    }
    if (std::holds_alternative<CursorMoved>(event)) {
      // A press belongs to where the cursor was when it happened.
      for (bool changed : button_changed) {
        if (changed) return true;
      }
      return false;
    }
    if (const auto* e = std::get_if<KeyPressed>(&event)) {
      const auto k = static_cast<std::size_t>(e->key);
      // A press also conflicts when the key is already down with no change this batch, as with the
      // shell's key repeat; run_events then releases the key for one frame first.
      return key_changed[k] || io.KeysDown[k];
    }
    if (const auto* e = std::get_if<KeyReleased>(&event)) {
      // A release conflicts only with a change of the same key in this batch.
      return key_changed[static_cast<std::size_t>(e->key)];
    }
    return false;
  }

  // Modifier state arrives only with key events; mouse and text events leave the last modifiers in
  // place.
  void set_modifiers(const Modifiers& m) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = m.shift;
    io.KeyCtrl = m.control;
    io.KeyAlt = m.alt;
    io.KeySuper = m.logo;
  }

  void apply(const Event& event) {
    ImGuiIO& io = ImGui::GetIO();
    pending = true;
    if (const auto* e = std::get_if<CursorMoved>(&event)) {
      io.MousePos = ImVec2(e->position.x, e->position.y);
      cursor_inside = true;
    } else if (std::holds_alternative<CursorEntered>(event)) {
      cursor_inside = true;
    } else if (std::holds_alternative<CursorLeft>(event)) {
      // The library's convention for no mouse position, so no widget stays hovered after the
      // cursor leaves.
      io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
      cursor_inside = false;
    } else if (const auto* e = std::get_if<ButtonPressed>(&event)) {
      if (const auto i = button_index(e->button, e->number)) {
        io.MouseDown[*i] = true;
        button_changed[*i] = true;
      }
    } else if (const auto* e = std::get_if<ButtonReleased>(&event)) {
      if (const auto i = button_index(e->button, e->number)) {
        io.MouseDown[*i] = false;
        button_changed[*i] = true;
      }
    } else if (const auto* e = std::get_if<WheelScrolled>(&event)) {
      // Added, not set, so several wheel events between frames sum into one frame's scroll.
      io.MouseWheel += e->y;
      io.MouseWheelH += e->x;
    } else if (const auto* e = std::get_if<KeyPressed>(&event)) {
      set_modifiers(e->modifiers);
      io.KeysDown[static_cast<std::size_t>(e->key)] = true;
      key_changed[static_cast<std::size_t>(e->key)] = true;
    } else if (const auto* e = std::get_if<KeyReleased>(&event)) {
      set_modifiers(e->modifiers);
      io.KeysDown[static_cast<std::size_t>(e->key)] = false;
      key_changed[static_cast<std::size_t>(e->key)] = true;
    } else if (const auto* e = std::get_if<TextReceived>(&event)) {
      // Typed text is queued as characters rather than key state, so it never forces a frame of
      // its own.
      io.AddInputCharactersUTF8(e->text.c_str());
    } else if (std::holds_alternative<WindowFocused>(event)) {
      io.AddFocusEvent(true);
    } else if (std::holds_alternative<WindowUnfocused>(event)) {
      io.AddFocusEvent(false);
    }
  }
};

FrameDriver::FrameDriver() : impl_(std::make_unique<Impl>()) {}
FrameDriver::~FrameDriver() = default;

// Walks the queue in order, running an input-only frame before any event that conflicts with
// changes already applied, then empties the queue. Example: press left, release left, move: the
// release conflicts with the press, giving a frame; the move conflicts with the release, another
// frame; the final frame makes three.
void FrameDriver::run_events(Context& context, Size bounds, const Clipboard& clipboard,
                             std::deque<Event>& events, const RunTree& run) {
  // With nothing queued no frame runs and begin is not called.
  if (events.empty()) return;
  Impl& d = *impl_;
  d.begin(context, bounds, clipboard);
  ImGuiIO& io = ImGui::GetIO();
  for (const Event& event : events) {
    if (d.conflicts(event)) {
      // A key pressed again while down (the shell's key repeat) is released for one frame, so
      // that every repeat counts as one press.
      if (const auto* e = std::get_if<KeyPressed>(&event)) {
        const auto k = static_cast<std::size_t>(e->key);
        // If the key already changed in this batch, its earlier change gets a frame first; if it
        // is then down, a frame with it released follows, so the press below is seen as a new one.
        if (d.key_changed[k]) d.frame(context, run, nullptr);
        if (io.KeysDown[k]) {
          io.KeysDown[k] = false;
          d.frame(context, run, nullptr);
        }
      } else {
        d.frame(context, run, nullptr);
      }
    }
    d.apply(event);
  }
  events.clear();
  if (d.pending) d.frame(context, run, nullptr);
}

// Takes no events and runs exactly one frame, the only one that builds draw data into `out` and
// sets its mouse interaction.
void FrameDriver::run_for_drawing(Context& context, Size bounds, Point cursor,
                                  const Clipboard& clipboard, const RunTree& run, Primitive& out) {
  Impl& d = *impl_;
  d.begin(context, bounds, clipboard);
  // The shell's cursor position counts while the cursor is over the window.
  if (d.cursor_inside && cursor.x >= 0.0F && cursor.y >= 0.0F) {
    ImGui::GetIO().MousePos = ImVec2(cursor.x, cursor.y);
  }
  d.frame(context, run, &out);
}

}  // namespace velmora::ui::detail
