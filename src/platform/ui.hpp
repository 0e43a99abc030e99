// The GUI toolkit bridge: an Elm-style program model over an immediate-mode toolkit, drawn by our
// own renderer on the GPU layer.
//
//   program      P with `using Message = ...;`, `ui::Command update(Message)` and
//                `ui::Element<Message> view()` (ui_program.hpp: ProgramState<P>)
//   widgets      Text, Space, Row, Column, Container, Button, Scrollable, TextInput, PickList
//                (ui_element.hpp), their states (ui_state.hpp), style sheets (ui_style.hpp)
//   events       ui::Event converted from SDL events (ui_event.hpp)
//   drawing      Renderer (ui_renderer.hpp), Viewport and MouseInteraction (ui_types.hpp),
//                to_cursor_icon (ui_cursor.hpp)
//   the rest     Clipboard, Debug, the embedded font and add_glyphs (ui_font.hpp)
//
// Use from the UI thread only (the toolkit keeps one current context per thread).
#pragma once

#include "platform/ui_clipboard.hpp"
#include "platform/ui_context.hpp"
#include "platform/ui_cursor.hpp"
#include "platform/ui_debug.hpp"
#include "platform/ui_element.hpp"
#include "platform/ui_event.hpp"
#include "platform/ui_font.hpp"
#include "platform/ui_primitive.hpp"
#include "platform/ui_program.hpp"
#include "platform/ui_renderer.hpp"
#include "platform/ui_state.hpp"
#include "platform/ui_style.hpp"
#include "platform/ui_types.hpp"
