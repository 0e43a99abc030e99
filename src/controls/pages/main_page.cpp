#include "controls/pages/page_views.hpp"

namespace velmora {

ui::Element<Message> main_page_view(MainPage& page, float scale) {
  (void)page;
  return ui::Text("Main").size(20.0F * scale).color(ui::Color::white());
}

}  // namespace velmora
