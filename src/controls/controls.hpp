#pragma once
// The control panel: the toolkit program that shows the Main, SysLog and Config pages, takes
// their messages and runs recordings. Lives inside the ProgramState; every operation runs on
// the UI thread under its lock.

#include <array>
#include <cstdint>
#include <deque>

#include "controls/message.hpp"
#include "controls/page.hpp"
#include "controls/recording_task.hpp"
#include "etw/state.hpp"
#include "platform/ui/element.hpp"
#include "platform/ui/types.hpp"
#include "runtime/channel.hpp"
#include "scene/frame_stats.hpp"
#include "settings/settings.hpp"

namespace velmora {

// Indices into Controls::pages.
inline constexpr uint32_t kSysLogPageIndex = 0;
inline constexpr uint32_t kMainPageIndex = 1;
inline constexpr uint32_t kConfigPageIndex = 2;

class Controls {
 public:
  using Message = velmora::Message;

  // Reads the thresholds once for the Config page's input texts.
  static Controls create(Sender<Message> message_sender, etw::SharedStateHandle shared,
                         SettingsHandle settings, FrameStatsHandle stats);

  Controls(Controls&& other) noexcept;
  Controls& operator=(Controls&&) = delete;
  // Prints "終了処理に入ります", then closes and waits for every recording still held; one
  // whose values were not saved whole says so on the console.
  ~Controls();

  // Handles one message; the command is always empty.
  ui::Command update(Message message);
  // The widget tree of the page on show.
  ui::Element<Message> view();

  Sender<Message> message_sender;
  std::array<Page, 3> pages;  // SysLog, Main, Config: never changes after construction
  uint32_t current_page = kMainPageIndex;
  std::deque<RecordingTask> tasks;  // oldest first
  SettingsHandle settings;
  etw::SharedStateHandle shared;
  ui::Color background{0.0F, 0.0F, 0.0F, 0.25F};
  uint32_t width = 240;
  uint32_t height = 120;
  float scale = 1.0F;
  bool recording = false;

 private:
  Controls(Sender<Message> sender, std::array<Page, 3> pages, SettingsHandle settings,
           etw::SharedStateHandle shared);

  bool live_ = true;  // false once moved from: a moved-from panel has nothing to tear down
};

}  // namespace velmora
