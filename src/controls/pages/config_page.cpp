#include "controls/pages/page_views.hpp"

namespace velmora {

ui::Element<Message> config_page_view(ConfigPage& /*page*/, float scale,
                                      const SettingsHandle& /*settings*/) {
  return ui::Text("Config").size(10.0F * scale).color(ui::Color::white());
}

}  // namespace velmora
