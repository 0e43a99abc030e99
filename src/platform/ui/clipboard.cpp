/*
 * Connects a clipboard to the window's clipboard text, reporting empty text as nothing to paste.
 */
#include "platform/ui/clipboard.hpp"
#include "platform/window/window.hpp"

namespace velmora::ui {

Clipboard Clipboard::connect(platform::Window& window) {
  return Clipboard(
      [&window]() -> std::optional<std::string> {
        std::string text = window.clipboard_text();
        // Empty text reads as an empty clipboard.
        if (text.empty()) return std::nullopt;
        return text;
      },
      [&window](const std::string& text) { window.set_clipboard_text(text); });
}

}  // namespace velmora::ui
