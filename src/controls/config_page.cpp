/*
 * Builds a fresh Config page; only its threshold texts and shared handle are set, and widget
 * states keep their defaults.
 */
#include "controls/number_text.hpp"
#include "controls/page.hpp"

namespace velmora {

namespace {
std::string threshold_text(std::optional<double> threshold) {
  // plain_number shows 60.0 as "60".
  return threshold ? plain_number(*threshold) : "None";
}
}  // namespace

ConfigPage new_config_page(std::optional<double> upper, std::optional<double> lower,
                           etw::SharedStateHandle shared) {
  ConfigPage page;
  page.upper_text = threshold_text(upper);
  page.lower_text = threshold_text(lower);
  page.shared = std::move(shared);
  return page;
}

}  // namespace velmora
