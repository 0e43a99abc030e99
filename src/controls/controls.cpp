/*
 * Builds the control panel from its shared handles, picks the view of the page on show, and tears
 * down by finishing pending recordings. The move constructor clears live_ on the source, so only
 * one panel runs the teardown.
 */
#include "controls/controls.hpp"

#include <shared_mutex>

#include "app/console.hpp"
#include "controls/pages/page_views.hpp"
#include "controls/recording.hpp"

namespace velmora {

Controls Controls::create(Sender<Message> message_sender, etw::SharedStateHandle shared,
                          SettingsHandle settings, FrameStatsHandle stats) {
  // Only the thresholds are read, under a shared lock released before the pages are built.
  std::optional<double> upper, lower;
  {
    std::shared_lock lock(settings->mutex);
    upper = settings->value.upper;
    lower = settings->value.lower;
  }
  SysLogPage syslog_page;
  syslog_page.sys_log = shared->sys_log;
  MainPage main_page;
  main_page.stats = std::move(stats);
  // The order must match kSysLogPageIndex, kMainPageIndex and kConfigPageIndex; the array index,
  // not the variant tag, selects the page.
  std::array<Page, 3> pages{std::move(syslog_page), std::move(main_page),
                            new_config_page(upper, lower, shared)};
  return Controls(std::move(message_sender), std::move(pages), std::move(settings),
                  std::move(shared));
}

Controls::Controls(Sender<Message> sender, std::array<Page, 3> pages_, SettingsHandle settings_,
                   etw::SharedStateHandle shared_)
    : message_sender(std::move(sender)),
      pages(std::move(pages_)),
      settings(std::move(settings_)),
      shared(std::move(shared_)) {}

Controls::Controls(Controls&& other) noexcept
    : message_sender(std::move(other.message_sender)),
      pages(std::move(other.pages)),
      current_page(other.current_page),
      tasks(std::move(other.tasks)),
      settings(std::move(other.settings)),
      shared(std::move(other.shared)),
      background(other.background),
      width(other.width),
      height(other.height),
      scale(other.scale),
      recording(other.recording),
      live_(std::exchange(other.live_, false)) {}

// Tasks finish oldest first; a result that is neither success nor an error, or an absent one,
// prints nothing.
Controls::~Controls() {
  if (!live_) return;
  print_line("終了処理に入ります");
  while (!tasks.empty()) {
    RecordingTask task = std::move(tasks.front());
    tasks.pop_front();
    if (auto result = task.finish(); result && result->ok()) {
      print_line("a task successfully completed!");
    } else if (result) {
      print_error_line(unsaved_recording_console_line(result->error()));
    }
  }
}

ui::Element<Message> Controls::view() {
  // The page is recognised by its variant alternative; anything not Main or SysLog must be Config,
  // or std::get throws.
  Page& page = pages[current_page];
  if (auto* main = std::get_if<MainPage>(&page)) return main_page_view(*main, scale);
  if (auto* syslog = std::get_if<SysLogPage>(&page))
    return syslog_page_view(*syslog, scale, height);
  return config_page_view(std::get<ConfigPage>(page), scale, settings);
}

}  // namespace velmora
