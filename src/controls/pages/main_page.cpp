/*
 * Builds the main page. A record toggle's label and style follow page.recording, the current frame
 * rate and the stats minimum sit beside it, and SysLog and Config buttons are held at the bottom
 * by a filling space. Each scaled size goes through size_units, so a bad scale gives 0 or 65535
 * instead of a negative or overflowing value. The stats minimum is read under a shared lock every
 * time the view is built.
 */
#include <shared_mutex>

#include "controls/number_text.hpp"
#include "controls/pages/page_views.hpp"
#include "controls/pages/text_size.hpp"
#include "controls/styles.hpp"

namespace velmora {

namespace {

// The two bottom buttons differ only in state, label and the message they send, which is moved
// into the button.
ui::Element<Message> navigation_button(ui::ButtonState& state, const char* label, float size,
                                       Message message) {
  return ui::Button<Message>(state, ui::Text(label).size(size))
      .padding(2.0F)
      .style(ButtonStyle(ButtonStyle::Navigation))
      .on_press(std::move(message));
}

// A shared lock keeps the writer out only while min is read, and other readers can hold it at the
// same time; the lock ends at the return.
double window_minimum(const FrameStatsHandle& stats) {
  std::shared_lock lock(stats->mutex);
  return stats->value.min;
}

}  // namespace

ui::Element<Message> main_page_view(MainPage& page, float scale) {
  // Labels are 10 units at scale 1. At scale 1.5 the 15.0 gives 15; at scale 1.25 the 12.5
  // truncates to 12.
  const auto label_size = static_cast<float>(size_units(10.0F * scale));
  // Values use half the configured font size: font_size 40 at scale 1 gives 20, and at scale 0.75
  // the 15.0 gives 15.
  const auto value_size =
      static_cast<float>(size_units(static_cast<float>(page.font_size) * scale * 0.5F));

  auto record_button =
      ui::Button<Message>(page.toggle_button,
                          ui::Text(page.recording ? "記録中" : "待機中").size(label_size))
          .padding(2.0F)
          .style(ButtonStyle(page.recording ? ButtonStyle::Recording : ButtonStyle::Waiting))
          .on_press(msg::Toggle{});
  auto values =
      ui::Row<Message>()
          .spacing(size_units(8.0F * scale))
          .align_items(ui::Alignment::Center)
          .push(ui::Text(two_decimals(page.fps)).size(value_size).color(ui::Color::white()))
          .push(ui::Text(two_decimals(window_minimum(page.stats)))
                    .size(value_size)
                    .color(ui::Color::white()));
  auto top = ui::Row<Message>()
                 .spacing(size_units(20.0F * scale))
                 .align_items(ui::Alignment::Start)
                 .push(std::move(record_button))
                 .push(std::move(values));
  // Unlike the other spacings, this one is not scaled.
  auto bottom = ui::Row<Message>()
                    .spacing(20.0F)
                    .push(navigation_button(page.syslog_button, "SysLog", label_size, msg::Back{}))
                    .push(ui::Space::with_width(ui::Length::fill()))
                    .push(navigation_button(page.config_button, "Config", label_size, msg::Next{}));
  // The filling space between the top and bottom rows pushes the navigation row to the page's
  // foot, whatever the window height.
  auto column = ui::Column<Message>()
                    .spacing(0.0F)
                    .align_items(ui::Alignment::Start)
                    .push(std::move(top))
                    .push(ui::Space::with_height(ui::Length::fill()))
                    .push(std::move(bottom));
  return ui::Container<Message>(std::move(column));
}

}  // namespace velmora
