#pragma once
// The three page kinds of the control panel and their records.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "etw/locked.hpp"
#include "etw/state.hpp"
#include "etw/syslog.hpp"
#include "platform/ui/state.hpp"
#include "scene/frame_stats.hpp"

namespace velmora {

// The text into which a recording writes the rating of its measurement.
using RatingText = std::shared_ptr<etw::Locked<std::string>>;

inline RatingText make_rating_text() {
  return std::make_shared<etw::Locked<std::string>>();
}

struct MainPage {
  double fps = 0.0;  // the frame rate last shown
  FrameStatsHandle stats;
  RatingText rating = make_rating_text();
  uint16_t font_size = 40;
  bool recording = false;
  ui::ButtonState toggle_button;
  ui::ButtonState syslog_button;
  ui::ButtonState config_button;
};

struct SysLogPage {
  etw::SysLog sys_log;
  ui::ScrollState scroll;
  uint16_t font_size = 10;
  ui::ButtonState main_button;
};

struct ConfigPage {
  std::string upper_text;
  std::string lower_text;
  ui::PickListState provider_list;
  ui::PickListState program_list;
  ui::PickListState encode_list;
  ui::TextInputState upper_input;
  ui::TextInputState lower_input;
  ui::ButtonState main_button;
  ui::ButtonState save_button;
  std::vector<uint32_t> exited_pids;  // scratch list of the prune of exited processes
  etw::SharedStateHandle shared;
};

// The kinds in tag order: Main (0), SysLog (1), Config (2).
using Page = std::variant<MainPage, SysLogPage, ConfigPage>;

// The input texts of the thresholds, "None" for an absent one.
ConfigPage new_config_page(std::optional<double> upper, std::optional<double> lower,
                           etw::SharedStateHandle shared);

}  // namespace velmora
