/*
 * Maps each cursor kind the user interface asks for onto one of the window's icons; kinds the
 * window cannot show fall back to the arrow, and Pointer and Grab both show the hand.
 */
#include "platform/ui/cursor.hpp"

namespace velmora::ui {

platform::CursorIcon to_cursor_icon(MouseInteraction interaction) {
  using platform::CursorIcon;
  switch (interaction) {
    case MouseInteraction::Idle:
      return CursorIcon::Arrow;
    case MouseInteraction::Pointer:
      return CursorIcon::Hand;
    case MouseInteraction::Grab:
      return CursorIcon::Hand;
    case MouseInteraction::Text:
      return CursorIcon::TextInput;
    case MouseInteraction::Crosshair:
      return CursorIcon::Arrow;  // the window has no crosshair
    case MouseInteraction::Working:
      return CursorIcon::Arrow;  // nor a busy cursor
    case MouseInteraction::Grabbing:
      return CursorIcon::ResizeAll;
    case MouseInteraction::ResizingHorizontally:
      return CursorIcon::ResizeEW;
    case MouseInteraction::ResizingVertically:
      return CursorIcon::ResizeNS;
    case MouseInteraction::NotAllowed:
      return CursorIcon::NotAllowed;
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer; it
  // gets the arrow.
  return CursorIcon::Arrow;
}

}  // namespace velmora::ui
