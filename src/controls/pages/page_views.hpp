#pragma once
// The widget trees of the three pages, built anew whenever the toolkit rebuilds the view.

#include "controls/message.hpp"
#include "controls/page.hpp"
#include "platform/ui/element.hpp"
#include "settings/settings.hpp"

namespace velmora {

ui::Element<Message> main_page_view(MainPage& page, float scale);
ui::Element<Message> syslog_page_view(SysLogPage& page, float scale, uint32_t height);
ui::Element<Message> config_page_view(ConfigPage& page, float scale,
                                      const SettingsHandle& settings);

}  // namespace velmora
