// The window's cursor icon for the cursor kind the user interface wants.
#pragma once

#include "platform/ui/types.hpp"
#include "platform/window/window.hpp"

namespace velmora::ui {

platform::CursorIcon to_cursor_icon(MouseInteraction interaction);

}  // namespace velmora::ui
