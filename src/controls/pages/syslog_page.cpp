/*
 * Builds the SysLog page: the whole log text, a filler space and a right-aligned Main button, all
 * inside a scrollable so a long log can be scrolled. The log is read under its mutex only while
 * its text is built. The filler keeps the button near the bottom when the log is short.
 */
#include <algorithm>
#include <mutex>

#include "controls/pages/page_views.hpp"
#include "controls/pages/text_size.hpp"
#include "controls/styles.hpp"

namespace velmora {

namespace {

// The room below the log that keeps the "Main" button at the bottom of a short log: the window
// height less 120, and none for a window lower than that.
uint16_t filler_height(uint32_t height) {
  // Height 600 gives 480; height 100 gives 0 instead of wrapping below zero.
  const uint32_t room = height > 120 ? height - 120 : 0;
  // Rooms above 65535, from heights over 65655, are clamped to fit the 16-bit length.
  return static_cast<uint16_t>(std::min<uint32_t>(room, 65535));
}

}  // namespace

ui::Element<Message> syslog_page_view(SysLogPage& page, float scale, uint32_t height) {
  auto main_button =
      ui::Button<Message>(page.main_button,
                          ui::Text("Main").size(static_cast<float>(size_units(10.0F * scale))))
          .padding(2.0F)
          .style(ButtonStyle(ButtonStyle::Navigation))
          .on_press(msg::Next{});
  auto button_row = ui::Row<Message>()
                        .padding(4.0F)
                        .spacing(0.0F)
                        .push(ui::Space::with_width(ui::Length::fill()))
                        .push(std::move(main_button));
  // Held only while the log bytes are turned into text. The unlock right after lets other holders
  // of the mutex go on while the rest of the tree is built.
  std::unique_lock log_lock(page.sys_log->mutex);
  // The log uses the full scaled font size, where the main page uses half of it.
  ui::Text log =
      ui::Text(etw::log_text(page.sys_log->bytes))
          .size(static_cast<float>(size_units(static_cast<float>(page.font_size) * scale)))
          .color(ui::Color::white())
          .width(ui::Length::fill());
  log_lock.unlock();
  auto column = ui::Column<Message>()
                    .spacing(0.0F)
                    .push(std::move(log))
                    .push(ui::Space::with_height(ui::Length::units(filler_height(height))))
                    .push(std::move(button_row));
  return ui::Container<Message>(
      ui::Scrollable<Message>(page.scroll, ui::Container<Message>(std::move(column))));
}

}  // namespace velmora
