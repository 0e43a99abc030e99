#include "controls/pages/page_views.hpp"

namespace velmora {

ui::Element<Message> syslog_page_view(SysLogPage& page, float scale, uint32_t /*height*/) {
  return ui::Text("SysLog")
      .size(static_cast<float>(page.font_size) * scale)
      .color(ui::Color::white());
}

}  // namespace velmora
