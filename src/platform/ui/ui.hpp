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

#include "platform/ui/clipboard.hpp"
#include "platform/ui/context.hpp"
#include "platform/ui/cursor.hpp"
#include "platform/ui/debug.hpp"
#include "platform/ui/element.hpp"
#include "platform/ui/event.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/primitive.hpp"
#include "platform/ui/program.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/state.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/types.hpp"
