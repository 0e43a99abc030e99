#include "controls/controls.hpp"

#include <algorithm>
#include <shared_mutex>

#include "app/console.hpp"
#include "controls/pages/page_views.hpp"

namespace velmora {

Controls Controls::create(Sender<Message> message_sender, etw::SharedStateHandle shared,
                          SettingsHandle settings, FrameStatsHandle stats) {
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

Controls::~Controls() {
  if (!live_) return;
  print_line("終了処理に入ります");
  while (!tasks.empty()) {
    RecordingTask task = std::move(tasks.front());
    tasks.pop_front();
    if (auto result = task.finish(); result && result->ok()) {
      print_line("a task successfully completed!");
    }
  }
}

ui::Command Controls::update(Message message) {
  if (auto* occurred = std::get_if<msg::EventOccurred>(&message)) on_window_event(occurred->event);
  return ui::Command::none();
}

ui::Element<Message> Controls::view() {
  Page& page = pages[current_page];
  if (auto* main = std::get_if<MainPage>(&page)) return main_page_view(*main, scale);
  if (auto* syslog = std::get_if<SysLogPage>(&page))
    return syslog_page_view(*syslog, scale, height);
  return config_page_view(std::get<ConfigPage>(page), scale, settings);
}

void Controls::on_window_event(const ui::Event& event) {
  if (const auto* resized = std::get_if<ui::WindowResized>(&event)) {
    width = resized->width;
    height = resized->height;
    scale = std::min(static_cast<float>(width) / 240.0F, static_cast<float>(height) / 120.0F);
  } else if (std::holds_alternative<ui::CloseRequested>(event)) {
    on_close_requested();
  }
}

void Controls::on_close_requested() {
  recording = false;  // the Main page's own flag stays as it is
  if (tasks.empty()) return;
  RecordingTask task = std::move(tasks.front());
  tasks.pop_front();
  task.finish();  // the result file is written; its summary is not reported while closing
}

}  // namespace velmora
